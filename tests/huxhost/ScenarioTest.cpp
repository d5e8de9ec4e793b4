// The whole library as a host meets it: through dlopen, init and the host-facing interfaces.

#include <sys/wait.h>

#include <sstream>

#include "support/DeviceFiles.h"
#include "support/HostTest.h"

namespace {

using Lines = std::vector<std::string>;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

// Ends in a separator, as kGoodVoice does, so that further commands can be appended directly.
const std::string kJoin = "wifi up home 02:00:00:00:00:01; ";
const std::string kGoodVoice = "start; agent voice; " + kJoin + "wait 20; ";

// Each test writes a scenario file, runs the host program on it in a child process, and judges the
// transcript from its standard output. State passes from one run to the next only through files
// below the test's root directory.
class Scenarios : public HostTest {
protected:
    Scenarios() { device.installExamples(); }

    // Commands are separated by "; ". Returns the exit status.
    int tryToPlay(std::string commands) {
        // Each command gets a line of its own, so the line numbers in the host's complaints count
        // commands.
        std::ranges::replace(commands, ';', '\n');
        writeFile("/scenario", commands);
        const std::string command = std::string(HUXHOST_COMMAND) + " --root " + quoted("") + " " +
                                    quoted("/scenario") + " >" + quoted("/out") + " 2>" +
                                    quoted("/err");
        const int status = std::system(command.c_str());
        // -1 lies outside the range of exit statuses, so a child that did not exit normally cannot
        // be mistaken for one that did.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts with no history.
    void play(const std::string& commands) {
        // Removing a store that does not exist is no error, so this also works before the first
        // run.
        for (const char* store : {"bqe_hist.db", "icd_hist.db"}) {
            std::filesystem::remove(pathOf("/data/vendor/connectivity") / store);
        }
        playAgain(commands);
    }

    // Keeps the history stores of the run before. A run counts as successful only if it exits with
    // 0 and writes nothing to standard error.
    void playAgain(const std::string& commands) {
        EXPECT_EQ(tryToPlay(commands), 0);
        EXPECT_EQ(readFile("/err"), "");
    }

    // The next `count` fields of each line that begins with `start`, after its time.
    Lines told(const std::string& start, int count) const {
        Lines found;
        std::istringstream transcript(readFile("/out"));
        double time = 0;
        // Reading the time also skips the line break and the blanks before it. From "   1.500
        // message 12   check the internet", `line` becomes "message 12   check the internet", and
        // told("message", 1) keeps "12". Reading stops at the first line that does not begin with
        // a number.
        for (std::string line; transcript >> time >> std::ws && std::getline(transcript, line);) {
            // The added space makes the last word match whole: "message 1" does not find "message
            // 12".
            if (!line.starts_with(start + " ")) continue;
            std::istringstream fields(line.substr(start.size()));
            std::string& kept = found.emplace_back();
            std::string field;
            // Runs of blanks between fields shrink to one. A line with too few fields gives what
            // it has, and a count of 0 gives an empty string for each matching line.
            for (int index = 0; index < count && fields >> field; ++index) {
                kept += (index > 0 ? " " : "") + field;
            }
        }
        return found;
    }

    // Without repeats: during a ban, every detector's change reports the ban again.
    Lines verdicts(const std::string& profile = "voice") const {
        Lines changes = told("verdict " + profile, 2);
        // std::unique() drops only neighbouring repeats, so "good 9", "bad 10", "good 9" stays
        // three entries.
        changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
        return changes;
    }

    DeviceFiles device{pathOf("")};

private:
    std::string quoted(const std::string& path) const { return "'" + pathOf(path).string() + "'"; }
};

// Where a condition stands in the commands matters. Before kGoodVoice it holds from the start, so
// "rssi -75" gives a bad verdict with no good one first; after it, the voice agent has already had
// 20 seconds in which to reach "good 9". The portal cases also show timing: the one that opens
// after 20 seconds never reports "bad 14", so that verdict must come later, within the 120 seconds
// of the other.
TEST_F(Scenarios, EachCauseGivesItsVerdict) {
    const struct {
        const char* what;
        std::string commands;
        Lines verdicts;
    } cases[] = {
        {"leaving", kGoodVoice + "wifi down", {"good 9", "bad 2", "bad 9"}},
        {"an agent made late", kJoin + "start; agent voice; wait 20", {"good 9"}},
        {"fading and recovering",
         kGoodVoice + "rssi -95; wait 20; rssi -50; wait 20",
         {"good 9", "bad 10", "good 9"}},
        {"a middling signal", "rssi -75; " + kGoodVoice, {"bad 12"}},
        {"a slow backhaul", "backhaul 1000000; " + kGoodVoice, {"bad 14"}},
        {"a slow backhaul that still beats EDGE",
         "cell up 2; backhaul 1000000; " + kGoodVoice,
         {"good 9"}},
        {"the user's traffic proves it", "traffic 9000000; backhaul 0; " + kGoodVoice, {"good 9"}},
        {"a silent server", "internet silent; " + kGoodVoice, {"bad 14"}},
        {"a portal", "internet portal; " + kGoodVoice + "wait 100", {"bad 14"}},
        {"a portal that lets us in",
         "internet portal; " + kGoodVoice + "internet ok; wait 20",
         {"good 9"}},
        {"stalled downloads", kGoodVoice + "flows 1 4; wait 20", {"good 9", "bad 15"}},
        {"healthy downloads", kGoodVoice + "flows 5 0; wait 60", {"good 9"}},
        {"stalls beside fast traffic",
         kGoodVoice + "traffic 9000000; flows 1 4; wait 60",
         {"good 9"}},
        {"stalls with the screen off", kGoodVoice + "screen off; flows 1 4; wait 60", {"good 9"}},
        {"stalls once the screen is on again",
         kGoodVoice + "screen off; flows 1 4; wait 60; screen on; wait 20",
         {"good 9", "bad 15"}},
        {"stalls with no mobile data",
         kGoodVoice + "mobile-data off; flows 1 4; wait 60",
         {"good 9"}},
        {"the re-test after a ban",
         "backhaul 1000000; " + kGoodVoice + "backhaul 9000000; wait 1000",
         {"bad 14", "good 9"}},
    };
    for (const auto& test : cases) {
        // play() clears the history, so no case can pass on the results of an earlier one.
        play(test.commands);
        EXPECT_EQ(verdicts(), test.verdicts) << test.what;
    }
}

TEST_F(Scenarios, EveryChipsetFollowsTheSignalAndAllButTheGenericSeeCongestion) {
    for (const std::string chipset : {"generic", "ostrel", "tarsk", "sulvo", "pelgor"}) {
        play("chipset " + chipset + "; " + kGoodVoice + "rssi -95; wait 20; rssi -50; wait 20; " +
             "air congested; wait 20; air clean; wait 120");
        Lines expected = {"good 9", "bad 10", "good 9"};
        // The generic chipset runs the same commands, congestion included, but must add no verdict
        // for it.
        if (chipset != "generic") expected.insert(expected.end(), {"bad 11", "good 9"});
        EXPECT_EQ(verdicts(), expected) << chipset;
    }
}

TEST_F(Scenarios, AKnownAccessPointPassesFromHistoryAfterARestart) {
    // This run fills the history that the second one relies on, and shows that message 10 does
    // occur when there is none.
    play(kGoodVoice);
    EXPECT_THAT(told("message", 1), ElementsAre("12", "10", "13", "14"));

    // Every run begins at the same date, and a result from the future does not count.
    playAgain("wait 60; backhaul 0; " + kGoodVoice);

    // The first run's results date from its first 20 seconds, so the 60 seconds of waiting put
    // them in the past. With the backhaul at 0 and no user traffic, the good verdict has to come
    // from history, and message 10 must be absent.
    EXPECT_THAT(verdicts(), ElementsAre("good 9"));
    EXPECT_THAT(told("message", 1), testing::Not(testing::Contains("10")));
}

TEST_F(Scenarios, TwoAgentsEachGetTheirOwnVerdictWheneverTheOtherIsDropped) {
    // The backhaul of 4,000,000 is below this threshold of 8,000,000 but enough for voice. The
    // agents therefore reach opposite verdicts on the same network, and a mix-up between them
    // would show.
    device.writeProfile("video", {{"LTE/Threshold", 8'000'000}});
    const std::string both = "backhaul 4000000; start; agent video; agent voice; " + kJoin;
    const std::string later = "wait 20; rssi -95; wait 20";
    const Lines voiceAlone = {"good 9", "bad 10"};

    play(both + later);
    EXPECT_EQ(verdicts("voice"), voiceAlone);
    EXPECT_THAT(verdicts("video"), ElementsAre("bad 14"));

    // Times in seconds after joining, from at once to well into the first wait. Whichever agent is
    // dropped, the other must report the same as when both stay.
    for (const char* moment : {"0", "0.05", "3", "5.1", "5.3", "6.5", "15"}) {
        play(both + "wait " + moment + "; drop video; " + later);
        EXPECT_EQ(verdicts("voice"), voiceAlone) << moment;
        play(both + "wait " + moment + "; drop voice; " + later);
        EXPECT_THAT(verdicts("video"), ElementsAre("bad 14")) << moment;
    }
}

TEST_F(Scenarios, ABrokenBackhaulIsAnsweredOnceTheDefaultNetworkHasMoved) {
    // The wait at the end gives the backhaul test one second to report before the default network
    // changes.
    const std::string broken = kGoodVoice + "default wlan; test-backhaul; wait 1; ";

    play(broken);
    EXPECT_THAT(verdicts(), ElementsAre("good 9", "bad 15"));
    EXPECT_THAT(told("backhaul", 1), ElementsAre("-12"));
    // The result is known by now, but the reply is held back while Wi-Fi is still the default
    // network. Moving to cellular brings reply 0, and losing cellular brings -1.
    EXPECT_THAT(told("reply", 1), IsEmpty());

    play(broken + "default wwan; wait 1");
    EXPECT_THAT(told("reply", 1), ElementsAre("0"));
    play(broken + "cell down; wait 1");
    EXPECT_THAT(told("reply", 1), ElementsAre("-1"));
}

TEST_F(Scenarios, TheInternetAgentSteersAndBansThroughMessages) {
    play("property persist.vendor.orv.feature 3; start; agent profile-internet; " + kJoin +
         "wait 20; permit-blacklisting; rssi -95; wait 20; rssi -50; wait 1000; replace-andsf");

    // This agent gives no verdicts; its effects show in the blacklist and message lines instead.
    // The fade brings the ban, and the long wait after the recovery leaves time for it to be
    // lifted.
    EXPECT_THAT(verdicts("profile-internet"), IsEmpty());
    EXPECT_THAT(told("blacklist", 1), ElementsAre("1", "0"));
    // With the message number in the search text, the two fields kept are the action and the
    // BSSID.
    EXPECT_THAT(told("message 9", 2),
                ElementsAre("avoid 02:00:00:00:00:01", "allow 02:00:00:00:00:01"));
    EXPECT_THAT(told("message 11", 1), ElementsAre("1", "0", "1", "1"));
    // A count of 0 keeps no fields, so only the number of matching lines is compared.
    EXPECT_EQ(told("message 17", 0).size(), 2U);
}

TEST_F(Scenarios, LinesCarryTheSecondsSinceTheStart) {
    // The 7 seconds before start do not count, so what follows the second wait is stamped 1.500.
    // The comment ends at the next semicolon, which becomes a line break. A refused agent belongs
    // to the transcript: play() still expects exit status 0 and an empty error output.
    play("wait 7; start; wait 1.5 # a comment; agent broken; agent voice; " + kJoin + "wait 0.01");

    EXPECT_THAT(readFile("/out"), HasSubstr("\n   1.500 refused broken       the library"));
    EXPECT_THAT(
        readFile("/out"),
        EndsWith("\n   1.500 message 12           check the internet through 02:00:00:00:00:01\n"));
}

TEST_F(Scenarios, AFaultyScenarioIsRefusedBeforeAnythingRuns) {
    const std::pair<const char*, const char*> cases[] = {
        {"start; fly", ":2: unknown command 'fly'\n"},
        {"start; ; wifi up home", ":3: missing BSSID\n"},
        {"screen dim", ":1: expected on|off, not 'dim'\n"},
        {"wait -1", ":1: SECONDS must be a number from 0 to 31622400, not '-1'\n"},
        {"start now", ":1: unexpected 'now' after start\n"},
        {"agent voice", ":1: agent must come after start\n"},
        {"start; chipset tarsk", ":2: chipset must come before start\n"},
        {"start; drop voice", ":2: there is no agent 'voice'\n"},
    };
    for (const auto& [commands, complaint] : cases) {
        // Calls tryToPlay() directly, because play() expects success.
        EXPECT_EQ(tryToPlay(commands), 2) << commands;
        EXPECT_EQ(readFile("/err"), pathOf("/scenario").string() + complaint);
        // Even where a valid start precedes the faulty command, nothing may have been written: the
        // whole scenario is checked first.
        EXPECT_EQ(readFile("/out"), "");
    }
}

}  // namespace
