/*
 * Drives the internet connectivity check of an access point through a simulated host and checks
 * what it decides, sends and stores. A reset makes the machine look at the stored history and the
 * server's limits, and either pass at once or send a request through the loop. A test answers by
 * raising an event that carries the request's transaction id; the outcome then reaches the
 * fixture's callback. Time is virtual, so timeouts of seconds and waits of days are tested to the
 * millisecond. A new machine stands for a restart of the host, and the store carries the past over
 * to it.
 */
#include <arpa/inet.h>

#include "base/Clock.h"
#include "base/Text.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"
#include "policy/OrvPolicyConfig.h"
#include "support/HostTest.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using Detector = BrelInetConnectivityDetector;
using Machine = BrelDefaultInterfaceSelectorIcdState;

// A path on the device; the support code maps it into the test's own directory, so the tests use
// it with sql, readFile and pathOf.
constexpr const char* kStore = "/data/vendor/connectivity/icd_hist.db";

class Icd : public HostTest {
protected:
    Icd() {
        // The quota test reads month ends back as UTC text, so the local time zone must not shift
        // them.
        setenv("TZ", "UTC", 1);
        // No such interface has a hardware address, so the virtual month offset is 0.
        host.resources.wifiInterface = "absent0";
        host.associate(kSsid, kBssid);
        policy->initialize(&host.com);
        // With ICD disabled a failed check is retested without end, so the tests start from the
        // enabled setting and the policy test turns it off itself.
        config().ICD_Disabled = false;
    }

    // Reaches through the policy pointer, so a test must not call it once it has dropped that
    // pointer.
    BrelIcdMgrConfigType& config() { return policy->getModulesConfiguration()->icd; }

    // As a newly started host would.
    void boot(const ControllerStateView* controller = nullptr) {
        // Cleared before the links are made, so an outcome reported while the machine starts is
        // kept for the test to see.
        outcomes.clear();
        host.reports.messages.clear();
        // Destroys the previous machine before it constructs the next, so the two never overlap.
        machine.emplace(controller);
        // Captures nothing, so that it converts to a plain function pointer; the fixture comes
        // back through the untyped argument.
        const auto note = [](bool passed, void* test) {
            auto& self = *static_cast<Icd*>(test);
            self.outcomes.push_back(passed);
            // The reaction is taken out before it is called. It therefore runs once, even if it
            // brings about another outcome itself.
            if (const auto reaction = std::exchange(self.onNextOutcome, nullptr)) reaction();
        };
        machine->InitializeLinks(&host.timer, note, this);
    }

    // The first start creates the tables, the statements change them behind the running machine's
    // back, and the second start loads the result.
    void bootWith(const std::string& statements) {
        boot();
        sql(kStore, statements);
        boot();
    }

    // Starts afresh, and returns whether the host was asked.
    bool check() {
        // Compares counts instead of looking for an empty list, since earlier checks of the same
        // test have left their requests there.
        const size_t before = requests().size();
        restart();
        // The reset only schedules the request. Running the loop for no time sends what is due
        // without letting a timeout come nearer.
        runFor(0s);
        return requests().size() > before;
    }

    // The disable has to come first: a reset alone keeps an earlier pass and would start nothing.
    void restart() {
        machine->IcdDisableInd();
        machine->IcdResetInd();
    }

    // Needs at least one request to have been sent, as it takes the id of the last.
    void answer(OrvIcdHttpResult result) { answer(result, requests().back().transactionId); }
    void answer(OrvIcdHttpResult result, uint32_t id, const char* bssid = kBssid) {
        host.raise(SRM_ICD_HTTP_RESULT_EVENT, OrvSrmIcdHttpResultEventData{result, bssid, id});
    }

    // Replaces the earlier reaction, if there is one. The answer comes 100 ms later from the loop,
    // not from within the sending, and looks up the last request only then. Tests that count
    // requests have to add this delay to each round.
    void answerEveryRequest(OrvIcdHttpResult result) {
        host.onMessage = [this, result](const standin::Message&) {
            host.loop.post(100ms, [this, result] { answer(result); });
        };
    }

    std::vector<ConnectivityCheckRequest> requests() const {
        return sent<ConnectivityCheckRequest>();
    }
    // As "count|bits".
    std::vector<std::string> history() const {
        return sql(kStore, "SELECT count, bits FROM history;");
    }
    // Throws if the table has no row, which fails the test.
    std::string parameters(const std::string& columns) const {
        return sql(kStore, "SELECT " + columns + " FROM icd_server_params;").at(0);
    }
    // Leaves this as the only row. The age is in seconds before now, and a negative one lies in
    // the future. Bit 0 is the newest result, and a set bit is a success.
    static std::string historyRow(long age, uint32_t count, uint32_t bits) {
        return (testing::Message()
                << "DELETE FROM history; INSERT INTO history VALUES('" << kBssid << "', "
                << epochSeconds() - age << ", " << count << ", " << bits << ");")
            .GetString();
    }

    // Keeps the configuration alive: when the log test drops this pointer, the machine can no
    // longer get at it.
    std::shared_ptr<OrvPolicyConfig> policy = OrvPolicyConfig::getSharedInstance();
    // Optional, so that boot can replace it and a test can destroy it early. It is declared after
    // the policy and so is destroyed before it.
    std::optional<Machine> machine;
    std::vector<bool> outcomes;
    std::function<void()> onNextOutcome;
};

TEST_F(Icd, TheRequestNamesBothServersTheAccessPointAndTheTimeout) {
    copyText(config().ICD_URI, "https://a.test/data");
    copyText(config().ICD_HTTP_URI, "http://b.test/icd");
    config().ICD_Timeout = 0x0102;
    boot();
    ASSERT_TRUE(check());

    // The whole message starts as zeros, so the unused ends of the text fields must be sent as
    // zeros too.
    standin::Bytes expected(292);
    const auto put = [&](size_t offset, std::string_view text) {
        std::ranges::copy(text, expected.begin() + offset);
    };
    put(0, "https://a.test/data");
    put(128, "http://b.test/icd");
    put(256, kBssid);
    // The two bytes of 0x0102 differ, which shows the order: the low byte 2 goes first.
    put(284, "\x02\x01");
    put(288, "\x01");
    EXPECT_EQ(host.reports.messages.at(0).id, 12);
    EXPECT_EQ(host.reports.messages.at(0).payload, expected);

    // With the first request that makes 101. Ids run from 1 to 100 and start again at 1; 0 is left
    // out, since it stands for no request being awaited.
    for (int more = 0; more < 100; ++more) check();
    EXPECT_EQ(requests().at(99).transactionId, 100U);
    EXPECT_EQ(requests().at(100).transactionId, 1U);
}

TEST_F(Icd, EachAnswerHasItsOutcomeHistoryAndCount) {
    const struct {
        OrvIcdHttpResult result;
        BrelDefaultInterfaceSelectorIcdStateEnum_e state;
        std::vector<bool> outcomes;
        const char* history;
        const char* count;
    } cases[] = {
        {ICD_HTTP_PASSED, ICD_PASS, {true}, "8|5", "1"},
        {ICD_HTTP_PASSED_UNRECORDED, ICD_PASS, {true}, "7|66", "1"},
        {ICD_HTTP_BLACKLIST, ICD_BLACKLIST, {false}, "8|4", "0"},
        {ICD_HTTP_FAILED, ICD_ENABLE, {}, "8|4", "0"},
        {OrvIcdHttpResult{77}, ICD_ENABLE, {}, "8|4", "0"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.result);
        // Seven results are stored as 1000010. A pass shifts in a 1, giving 10000101, of which the
        // newest seven bits are kept: 0000101, or 5. A failure shifts in a 0 and leaves 4. An
        // unrecorded pass keeps 7 and 66 but still raises the count, and the unknown result 77 is
        // treated as a failure.
        bootWith(historyRow(0, 7, 0b100'0010) + "UPDATE icd_server_params SET icdcount = 0;");
        ASSERT_TRUE(check());
        answer(expected.result);
        EXPECT_EQ(machine->State(), expected.state);
        EXPECT_EQ(outcomes, expected.outcomes);
        EXPECT_THAT(history(), ElementsAre(expected.history));
        EXPECT_EQ(parameters("icdcount"), expected.count);
        // Only a failed check leaves timers running, for the retest and for the end of the time to
        // sign in.
        EXPECT_EQ(host.loop.timerCount() > 0, expected.state == ICD_ENABLE);
    }
}

TEST_F(Icd, NoAnswerIsABlacklistThatOnlyAResetEnds) {
    boot();
    check();
    // The wait is measured from the sending, which check has already let happen.
    runFor(6s - 1ms);
    EXPECT_THAT(outcomes, IsEmpty());
    runFor(1ms);
    EXPECT_THAT(outcomes, ElementsAre(false));
    EXPECT_THAT(history(), ElementsAre("1|0"));
    // Back at 0, so a late answer to the timed-out request no longer matches.
    EXPECT_EQ(Detector::getInstance()->currentTransactionId(), 0U);

    runFor(24h);
    EXPECT_EQ(machine->State(), ICD_BLACKLIST);
    // No disable is needed to leave the blacklist, unlike after a pass, where the reset further
    // down changes nothing.
    machine->IcdResetInd();
    runFor(0s);
    answer(ICD_HTTP_PASSED);
    EXPECT_THAT(outcomes, ElementsAre(false, true));

    machine->IcdResetInd();
    runFor(24h);
    EXPECT_THAT(outcomes, ElementsAre(false, true)) << "a pass is kept";
}

TEST_F(Icd, OnlyTheAwaitedAnswerDecides) {
    boot();
    // Nothing is awaited yet and the current id is 0, so an answer with id 0 must not be mistaken
    // for a match.
    answer(ICD_HTTP_BLACKLIST, 0);
    check();
    answer(ICD_HTTP_PASSED, 7);
    for (const SrmEvent event :
         {SRM_ICD_HTTP_RESULT_EVENT, SRM_ICD_RESULT_EVENT, SRM_WLAN_STATUS_CHANGE_EVENT}) {
        // Raised without any data, which the handlers have to withstand.
        host.raise(event);
    }
    EXPECT_THAT(outcomes, IsEmpty());
    EXPECT_EQ(parameters("icdcount"), "1") << "a stale pass still counts";

    // An answer without a BSSID still decides, but there is no access point to record it for. The
    // repeat then finds its transaction over, and the one after the restart names a check that has
    // been replaced. So there is one outcome and no history.
    answer(ICD_HTTP_BLACKLIST, 1, nullptr);
    answer(ICD_HTTP_BLACKLIST, 1);
    restart();
    answer(ICD_HTTP_BLACKLIST, 1);
    EXPECT_THAT(outcomes, ElementsAre(false));
    EXPECT_THAT(history(), IsEmpty());
}

TEST_F(Icd, APortalIsRetestedUntilTheUserHasSignedIn) {
    boot();
    answerEveryRequest(ICD_HTTP_FAILED);
    check();
    runFor(10s);
    // Comes in the middle of the retests and must not add a request to theirs.
    machine->IcdResetInd();
    runFor(1s);
    EXPECT_EQ(requests().size(), 4U);
    EXPECT_TRUE(machine->ICDRetestInProgress());

    answerEveryRequest(ICD_HTTP_PASSED);
    runFor(3s);
    EXPECT_THAT(outcomes, ElementsAre(true));
    EXPECT_FALSE(machine->ICDRetestInProgress());
    // The pass has to cancel the sign-in timer too, or a failure would follow later.
    EXPECT_EQ(host.loop.timerCount(), 0U);
}

TEST_F(Icd, WithoutSigningInItFailsAndAMinuteLaterIsCheckedWhateverTheQuota) {
    config().MaxAuthTime = 10;
    boot();
    answerEveryRequest(ICD_HTTP_FAILED);
    check();
    // The time to sign in starts with the first failed answer at 0.1 s, so its 10 s end at 10.1 s
    // and not at 10 s.
    runFor(10s);
    EXPECT_THAT(outcomes, IsEmpty());
    runFor(100ms);
    EXPECT_THAT(outcomes, ElementsAre(false));
    EXPECT_EQ(machine->State(), ICD_FAIL);

    const size_t asked = requests().size();
    // The probability and the quota are left out and so are 0. An ordinary check would now be
    // skipped, and only a forced one still asks.
    Detector::getInstance()->handleIcdResultEvent(
        {.flags = ICD_HAS_ICD_QUOTA | ICD_HAS_PROBABILITY,
         .transactionId = requests().back().transactionId});
    runFor(60s - 1ms);
    EXPECT_EQ(requests().size(), asked);
    runFor(1ms);
    EXPECT_EQ(requests().size(), asked + 1);
    EXPECT_EQ(machine->State(), ICD_ENABLE);
    EXPECT_FALSE(check()) << "the quota holds for a check that is not forced";
}

TEST_F(Icd, ThePolicySetsWhatFollowsAFailedCheck) {
    // With a retest after 3 s and answers after 0.1 s, requests go out at 0, 3.1, 6.2 and 9.3 s,
    // four within the 10 s. In the last case 4,294,968 s are 4,294,968,000 ms, which is 704 ms
    // more than 32 bits hold; a wrapped timer would fire after 0.7 s and change the state or the
    // number of requests.
    const struct {
        const char* name;
        bool disabled;
        uint32_t maxAuthTime;
        uint32_t retest;
        size_t requests;
        BrelDefaultInterfaceSelectorIcdStateEnum_e state;
    } cases[] = {
        {"ICD disabled: retests without end", true, 5, 3, 4, ICD_ENABLE},
        {"no time to sign in", false, 0, 3, 1, ICD_FAIL},
        {"no retests", false, 5, 0, 1, ICD_FAIL},
        {"times beyond 32 bits of milliseconds", false, 4'294'968, 4'294'968, 1, ICD_ENABLE},
    };
    answerEveryRequest(ICD_HTTP_FAILED);
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        config().ICD_Disabled = expected.disabled;
        config().MaxAuthTime = expected.maxAuthTime;
        config().IcdBanRetest = expected.retest;
        boot();
        check();
        runFor(10s);
        EXPECT_EQ(requests().size(), expected.requests);
        EXPECT_EQ(machine->State(), expected.state);
    }
}

TEST_F(Icd, ABannedControllerLeavesNoTimeToSignIn) {
    // Static, so that it outlives the machine, which is destroyed only after the test's body has
    // ended.
    static const struct Banned final : ControllerStateView {
        BaseDefaultStateEnum_e DefaultState() const override { return ICD_BAN; }
        BaseCqeStateEnum_e CqeState() const override { return CQE_PASS; }
    } controller{};
    boot(&controller);
    check();
    answer(ICD_HTTP_FAILED);
    // No time passes here, so the failure has to be due at once and not after the configured time
    // to sign in.
    runFor(0s);
    EXPECT_THAT(outcomes, ElementsAre(false));
}

TEST_F(Icd, ADisableStopsACheckAtAnyStage) {
    boot();
    // Three stages follow: before the request is sent, while its answer is awaited, and while the
    // user could still sign in.
    machine->IcdResetInd();
    machine->IcdDisableInd();
    runFor(1min);
    EXPECT_THAT(requests(), IsEmpty());

    check();
    machine->IcdDisableInd();
    answer(ICD_HTTP_BLACKLIST);
    EXPECT_THAT(history(), IsEmpty());

    check();
    answer(ICD_HTTP_FAILED);
    machine->IcdDisableInd();
    EXPECT_EQ(host.loop.timerCount(), 0U);
    EXPECT_THAT(outcomes, IsEmpty());
}

TEST_F(Icd, TheLogShowsTheStepsThatLeaveNoOtherTrace) {
    using testing::HasSubstr;
    boot();
    check();
    answer(ICD_HTTP_FAILED);
    clearLog();
    machine->IcdDisableInd();
    EXPECT_THAT(loggedLines({"TimerCancel"}), ElementsAre(HasSubstr("IcdMaxAuthTimerCancel"),
                                                          HasSubstr("IcdBlacklistTimerCancel"),
                                                          HasSubstr("IcdRetestTimerCancel")));

    check();
    clearLog();
    // The check is already under way when the configuration goes away, so the answer has to be
    // handled without it.
    policy.reset();
    answer(ICD_HTTP_PASSED);
    EXPECT_THAT(loggedLines({"Current ICD history", "Could not get BrelModulesConfigType"}),
                ElementsAre(std::string("Current ICD history for BSSID ") + kBssid + " is 0",
                            "Could not get BrelModulesConfigType"));
    // This row is from the failed answer at the start. The pass is not added, because the
    // configuration is missing.
    EXPECT_THAT(history(), ElementsAre("1|0"));
}

TEST_F(Icd, TheOutcomeCallbackMayDisableAndReset) {
    // Short, so that the road without signing in reaches its outcome a second after the failed
    // answer.
    config().MaxAuthTime = 1;
    const struct {
        const char* name;
        std::string store;
        std::optional<OrvIcdHttpResult> answer;
    } roads[] = {
        {"skipped", historyRow(0, 1, 1), {}},
        {"passed", "DELETE FROM history;", ICD_HTTP_PASSED},
        {"blacklisted", "DELETE FROM history;", ICD_HTTP_BLACKLIST},
        {"not signed in", "DELETE FROM history;", ICD_HTTP_FAILED},
        {"timed out", "DELETE FROM history;", {}},
    };
    for (const auto& road : roads) {
        for (const bool reset : {false, true}) {
            SCOPED_TRACE(testing::Message() << road.name << ", reset " << reset);
            // The reaction of the round before has moved the host to the other access point.
            host.associate(kSsid, kBssid);
            bootWith(road.store);
            // Runs inside the outcome callback, while the machine is still in the middle of its
            // own step. Whatever the machine does after the callback returns must not undo the
            // disable or the new check.
            onNextOutcome = [&] {
                host.associate(kSsid, kOtherBssid);
                machine->IcdDisableInd();
                if (reset) machine->IcdResetInd();
            };
            // On the skipped road check sends nothing and returns false, and its outcome has
            // already come.
            if (check() && road.answer) answer(*road.answer);
            ASSERT_TRUE(host.loop.runUntil([&] { return !outcomes.empty(); }, 1min));
            runFor(0s);
            // The one timer belongs to the new check. Without a reset, nothing of the old outcome
            // may stay scheduled, such as the check a minute after a failure.
            EXPECT_EQ(host.loop.timerCount(), reset ? 1U : 0U);
            if (!reset) continue;

            EXPECT_STREQ(requests().back().bssid, kOtherBssid);
            // An unrecorded pass, so that the other access point gets no history.
            answer(ICD_HTTP_PASSED_UNRECORDED);
            EXPECT_THAT(outcomes, ElementsAre(testing::_, true));
        }
    }
}

TEST_F(Icd, ACheckWaitsForTheBssid) {
    host.wifiDown();
    boot();
    // Sends nothing but leaves the check waiting, so the later wifiUp can start it without another
    // reset.
    EXPECT_FALSE(check());
    host.wifiUp(kSsid, "");
    runFor(1min);
    EXPECT_THAT(requests(), IsEmpty());

    standin::simulateInterface(host.resources.wifiInterface, "192.0.2.9", 24);
    host.wifiUp(kSsid, kBssid);
    runFor(0s);
    // Reports the same BSSID again, which must not lead to a second request.
    host.wifiUp(kSsid, kBssid);
    runFor(0s);
    EXPECT_EQ(requests().size(), 1U);
    EXPECT_EQ(Detector::getInstance()->wifiAddress(), inet_addr("192.0.2.9"));
    host.wifiDown();
    EXPECT_EQ(Detector::getInstance()->wifiAddress(), 0U);
}

TEST_F(Icd, GoodHistorySparesTheCheck) {
    // A newest result that is a success spares the check while it is under 3600 s old. Beyond
    // that, as many results as the past size must all be successes: 127 is seven set bits, and 125
    // has one clear. The bits hold only 32 results, so a past of 40 is judged by those 32, and
    // INT32_MAX has the oldest of them clear. A spot check of 1 asks in spite of a perfect past.
    const struct {
        const char* name;
        std::string history;
        float spotCheck;
        uint8_t pastSize;
        bool asks;
    } cases[] = {
        {"a recent success", historyRow(3599, 1, 1), 0, 7, false},
        {"an old success", historyRow(3600, 1, 1), 0, 7, true},
        {"a success in the future", historyRow(-9000, 1, 1), 0, 7, false},
        {"a failure since", historyRow(10, 2, 0b10), 0, 7, true},
        {"always passed", historyRow(9000, 7, 127), 0, 7, false},
        {"always passed, but drawn", historyRow(9000, 7, 127), 1, 7, true},
        {"failed once", historyRow(9000, 7, 125), 0, 7, true},
        {"too few results", historyRow(9000, 6, 127), 0, 7, true},
        {"a past longer than the register", historyRow(9000, 40, UINT32_MAX), 0, 40, false},
        {"the same with a failure", historyRow(9000, 40, INT32_MAX), 0, 40, true},
    };
    for (const auto& [name, row, spotCheck, pastSize, asks] : cases) {
        config().ICD_High = spotCheck;
        config().ICD_Past_Size = pastSize;
        bootWith(row);
        EXPECT_EQ(check(), asks) << name;
        EXPECT_EQ(machine->State(), asks ? ICD_ENABLE : ICD_PASS) << name;
    }
}

TEST_F(Icd, AnInsertedFailureLastsUntilARestart) {
    boot();
    check();
    answer(ICD_HTTP_PASSED);
    EXPECT_FALSE(check());
    // Changes only what the machine holds in memory. The store still ends with the success, which
    // the next start loads and which spares the check again.
    machine->IcdInsertFailRecord();
    EXPECT_TRUE(check());
    boot();
    EXPECT_FALSE(check());
}

TEST_F(Icd, TheServersQuotaHoldsAcrossARestartUntilTheMonthEnds) {
    boot();
    check();
    // Unrecorded, so that no good history spares the later checks and the quota alone decides.
    answer(ICD_HTTP_PASSED_UNRECORDED);
    const auto serverSets = [&](uint8_t flags, uint32_t id, uint32_t probability, uint32_t quota) {
        host.raise(SRM_ICD_RESULT_EVENT,
                   OrvSrmIcdResultEventData{0, kBssid, flags, id, probability, quota});
    };
    // The last request had id 1, so settings that name id 2 are ignored and the starting values
    // stay.
    serverSets(ICD_HAS_ICD_QUOTA | ICD_HAS_PROBABILITY, 2, 50, 50);
    EXPECT_EQ(parameters("prob, quota"), "100|10");
    // Only values whose flag is set are taken: the quota becomes 1 and the probability stays at
    // 100.
    serverSets(ICD_HAS_ICD_QUOTA, 1, 50, 1);
    EXPECT_TRUE(check()) << "the quota is spent, but the probability is 100";
    // The check before has made 2 the current id. The probability of 256 ends up as 0, and the
    // quota of 50 is ignored for want of its flag.
    serverSets(ICD_HAS_PROBABILITY, 2, 256, 50);
    EXPECT_EQ(parameters("icdcount, prob, quota"), "1|0|1");

    boot();
    EXPECT_FALSE(check());
    // A check that the quota forbids counts as passed.
    EXPECT_THAT(outcomes, ElementsAre(true));

    const std::string state = "icdcount, datetime(resettime, 'unixepoch')";
    EXPECT_EQ(parameters(state), "1|2026-01-31 00:00:00");
    // Takes the clock past the stored reset time. The count goes back to 0, below the quota of 1,
    // and the next reset time is February's last day.
    runFor(16 * 24h);
    EXPECT_TRUE(check());
    EXPECT_EQ(parameters(state), "0|2026-02-28 00:00:00") << "on a month's last day";
}

TEST_F(Icd, WithAStoreThatWillNotLoadEveryCheckPasses) {
    // One store is no database at all; the other is one whose table lacks a column.
    const std::function<void()> faults[] = {
        [&] { writeFile(kStore, std::string(5000, 'x')); },
        [&] { bootWith("ALTER TABLE icd_server_params DROP COLUMN quota;"); },
    };
    for (const auto& fault : faults) {
        std::filesystem::remove(pathOf(kStore));
        fault();
        // Read before the start under test, to show that a store that cannot be loaded is neither
        // repaired nor overwritten.
        const std::string before = readFile(kStore);
        host.associate(kSsid, kBssid);
        boot();
        EXPECT_EQ(machine->State(), ICD_PASS);
        EXPECT_FALSE(check());
        host.wifiDown();
        EXPECT_FALSE(check());
        // The start and both checks pass, the second check even without Wi-Fi.
        EXPECT_THAT(outcomes, ElementsAre(true, true, true));
        EXPECT_TRUE(readFile(kStore) == before);
    }
}

TEST_F(Icd, TheInstancesAreKnownWhileTheyLive) {
    auto older = std::make_unique<Machine>();
    // Comes before InitializeLinks, so the reset has to manage without any links.
    older->IcdResetInd();
    boot();
    // The older instance goes after the newer one has been made and must not take the newer one's
    // registration with it.
    older.reset();
    EXPECT_EQ(Machine::getInstance(), &*machine);

    const Detector* first = Detector::getInstance();
    { const Detector second(&host.timer); }
    EXPECT_TRUE(first && Detector::getInstance() == first);

    check();
    // A request is still unanswered at this point. The detector has to go together with the
    // machine.
    machine.reset();
    EXPECT_EQ(Machine::getInstance(), nullptr);
    EXPECT_EQ(Detector::getInstance(), nullptr);
}

}  // namespace
