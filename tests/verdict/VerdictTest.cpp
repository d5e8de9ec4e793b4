/*
 * Runs whole agents against a simulated world and checks what each client hears. A test sets the
 * signal, backhaul, air or flows, connects the Wi-Fi and lets virtual time pass, so hours of a ban
 * cost little. Verdicts pile up per client until they are taken, which is why a check for an empty
 * list also proves that nothing was reported since the last one.
 */
#include "support/LibraryTest.h"

namespace {

using testing::Each;
using testing::IsEmpty;
using testing::Not;

const XmlChange kNoBqe{"BQE_Disabled", true};
// At a signal of -85 an agent with these changes still passes, while one with the default profile
// is weak. One test picks the first two entries by index, so their order matters.
const XmlChanges kTolerant{{"RSSIAddThreshold", "-90,-90,-90"},
                           {"RSSIDropThreshold", "-95,-95,-95"},
                           {"RSSIMacTimerThreshold", -95}};

class Verdict : public LibraryTest {
protected:
    // A client that has heard that the Wi-Fi is good.
    Client& contentClient(const XmlChanges& changes = {}) {
        // The agent exists before the connection, so it takes part in the first test of the Wi-Fi.
        Client& client = addClient("voice", changes);
        connect();
        EXPECT_EQ(client.take(), Verdicts{kGood});
        return client;
    }

    // Four flows that get nowhere lead to kStalled, while the reverse, (4, 0), brings no verdict.
    void stallDownloads() { world.setFlows(0, 4); }

    // A ban may be reported more than once.
    static auto only(HuxResult verdict) { return AllOf(Not(IsEmpty()), Each(verdict)); }
};

// The profile field lists changes to the default profile, so an empty one means the default. The
// name becomes part of the test's name and must be unique, with letters, digits or underscores
// only.
struct FirstVerdictCase {
    const char* name;
    XmlChanges profile;
    int rssi;
    double backhaul;
    Internet internet;
    HuxResult verdict;
};

class FirstVerdict : public Verdict, public testing::WithParamInterface<FirstVerdictCase> {
public:
    // With the default profile -50 is good, -75 inconclusive and -90 weak, and a backhaul of 1e6
    // is slow. The last two rows repeat a failing world with the responsible detector switched
    // off; a CQETimer of 0 does that for CQE.
    static std::vector<FirstVerdictCase> cases() {
        return {
            {"Good", {}, -50, 20e6, Internet::kOk, kGood},
            {"Weak", {}, -90, 20e6, Internet::kOk, kWeak},
            {"BetweenTheThresholds", {}, -75, 20e6, Internet::kOk, kInconclusive},
            {"Slow", {}, -50, 1e6, Internet::kOk, kSlow},
            {"WeakComesBeforeSlow", {}, -90, 1e6, Internet::kOk, kWeak},
            {"Portal", {}, -50, 20e6, Internet::kPortal, kSlow},
            {"SlowWithBqeDisabled", {kNoBqe}, -50, 1e6, Internet::kOk, kGood},
            {"WeakWithCqeDisabled", {{"CQETimer", 0}}, -90, 20e6, Internet::kOk, kGood},
        };
    }
};

TEST_P(FirstVerdict, FollowsTheWorld) {
    Client& client = addClient("voice", GetParam().profile);
    // The world is set before connecting, so that the first measurement already meets these
    // conditions.
    world.setRssi(GetParam().rssi);
    world.setBackhaul(GetParam().backhaul);
    world.setInternet(GetParam().internet);
    connect();
    runFor(kSettle);
    EXPECT_THAT(client.take(), only(GetParam().verdict));
}

INSTANTIATE_TEST_SUITE_P(All, FirstVerdict, testing::ValuesIn(FirstVerdict::cases()),
                         [](const auto& test) { return test.param.name; });

TEST_F(Verdict, TheChannelIsBannedUntilItRecovers) {
    host.resources.chipset = CHIPSET_TARSK;
    Client& client = contentClient();

    world.setRssi(-90);
    EXPECT_EQ(next(client), (Verdicts{kWeak, kWeak})) << "pausing TQE repeats the report";
    world.setRssi(-50);
    runFor(kSettle);
    // Recovery may be preceded by other reports, so only the last one is checked.
    EXPECT_EQ(client.take().back(), kGood);

    world.setAir(Air::kCongested);
    EXPECT_THAT(next(client), only(kCongested));
    world.setAir(Air::kClean);
    EXPECT_EQ(next(client), Verdicts{kGood});
}

TEST_F(Verdict, AChannelThatRecoversDuringTheTestEndsGood) {
    Client& client = addClient();
    world.setRssi(-82);
    // connect() would return with the test already decided, as contentClient() shows. Raising the
    // Wi-Fi directly leaves room to change the signal after one second.
    host.wifiUp(kSsid, kBssid);
    runFor(1s);
    world.setRssi(-40);
    runFor(2 * kSettle);
    ASSERT_THAT(client.verdicts, Not(IsEmpty()));
    EXPECT_EQ(client.verdicts.back(), kGood);
}

TEST_F(Verdict, EachAgentIsRetestedAfterItsBanBesideTheOthers) {
    device.writePolicy({{"T_BLACKLIST_BQE", 300}});
    Client& modest = addClient("modest", {{"LTE/Threshold", 500000}});
    Client& demanding = addClient("demanding", {{"LTE/Threshold", 8000000}});
    // A backhaul of 2e6 lies between the two thresholds, so one agent passes and the other is
    // banned.
    world.setBackhaul(2e6);
    connect();
    EXPECT_EQ(modest.take(), Verdicts{kGood});
    EXPECT_EQ(demanding.take(), Verdicts{kSlow});

    // The backhaul stays at 2e6; it is the traffic of 30e6 that lets the retest clear the
    // threshold of 8000000. The 230 s end inside the ban of 300 s, so silence is expected first.
    world.setTraffic(30e6);
    runFor(230s);
    EXPECT_THAT(demanding.take(), IsEmpty());
    EXPECT_EQ(next(demanding), Verdicts{kGood}) << "though its channel outcome has not changed";
    EXPECT_THAT(modest.take(), IsEmpty());
}

TEST_F(Verdict, ARetestDoesNotJudgeByTheSignalOfBeforeTheBan) {
    addClient("tolerant", {kTolerant[0], kTolerant[1], kNoBqe});
    // The long averaging interval would let old good samples linger, and without BQE no bitrate
    // test delays the verdict. One kGood taken from such samples would fail the check at the end.
    Client& client = contentClient({kNoBqe, {"RSSIAveragingInterval", 60}});
    stallDownloads();
    ASSERT_EQ(next(client), Verdicts{kStalled});

    // This one keeps the sampler running.
    addClient("steady", {kNoBqe, {"DBD_Disabled", true}});
    world.setRssi(-90);
    runFor(1h);
    EXPECT_THAT(client.take(), only(kWeak));
}

TEST_F(Verdict, NoRetestOutlivesTheConnection) {
    Client& client = addClient();
    // Counted with the agent in place but no connection, so a retest timer left over from the
    // kSlow ban would show as a surplus.
    const size_t idleTimers = host.loop.timerCount();
    world.setBackhaul(1e6);
    connect();
    host.wifiDown();
    EXPECT_EQ(client.take(), (Verdicts{kSlow, kDisconnected}));
    EXPECT_EQ(host.loop.timerCount(), idleTimers);
}

TEST_F(Verdict, ALateAgentIsJudgedByTheCachedSampleAndHoldsNobodyUp) {
    Client& tolerant = addClient("tolerant", kTolerant);
    world.setRssi(-85);
    host.wifiUp(kSsid, kBssid);
    runFor(1s);

    Client& late = addClient();
    Client& lateWithoutBqe = addClient("quick", {kNoBqe});
    // No time has passed since these agents were added, so their verdict can only come from a
    // sample taken earlier.
    EXPECT_EQ(late.take(), Verdicts{kWeak});
    EXPECT_EQ(lateWithoutBqe.take(), Verdicts{kWeak});
    runFor(12s);
    EXPECT_EQ(tolerant.take(), Verdicts{kGood}) << "as soon as it would be alone";

    world.setRssi(-40);
    EXPECT_EQ(next(late), Verdicts{kGood});
    EXPECT_EQ(lateWithoutBqe.take(), Verdicts{kGood});

    // A stall is reported only for a Wi-Fi that is good, so this shows that the agent did leave
    // the test.
    stallDownloads();
    EXPECT_EQ(next(lateWithoutBqe), Verdicts{kStalled}) << "it must not be left in WLAN_TEST";
}

TEST_F(Verdict, ADriverThatIsLateOnlyDelaysTheVerdict) {
    host.resources.chipset = CHIPSET_TARSK;
    host.radio.driverAnswers = false;
    Client& client = addClient();
    connect();
    EXPECT_THAT(client.take(), IsEmpty());
    EXPECT_GT(logged("cqe observer attach failed"), 0U);

    // Nothing is reconnected here: the library has to try the driver again by itself.
    host.radio.driverAnswers = true;
    EXPECT_EQ(next(client), Verdicts{kGood});
}

TEST_F(Verdict, ALateDriverMayBeStartedByAnAgentThatThenLeaves) {
    host.resources.chipset = CHIPSET_TARSK;
    host.radio.driverAnswers = false;
    Client& client = addClient();
    host.wifiUp(kSsid, kBssid);

    host.radio.driverAnswers = true;
    // This agent comes and goes once the driver answers. What its arrival started has to go on
    // working for the client that remains.
    destroy(addClient("passing"));
    EXPECT_EQ(next(client), Verdicts{kGood});
}

TEST_F(Verdict, StalledDownloadsBanTheWifiForAnHour) {
    Client& client = contentClient();
    world.setFlows(4, 0);
    EXPECT_THAT(next(client), IsEmpty());
    stallDownloads();
    EXPECT_EQ(next(client), Verdicts{kStalled});

    // Downloads work again at once, yet the ban has to hold: 3500 s pass in silence, and another
    // 100 s complete the hour.
    world.setFlows(4, 0);
    runFor(3500s);
    EXPECT_THAT(client.take(), IsEmpty());
    runFor(100s);
    EXPECT_EQ(next(client), Verdicts{kGood});
    // A second stall has to be noticed as well, so the retest must have set the transport detector
    // going again.
    stallDownloads();
    EXPECT_EQ(next(client), Verdicts{kStalled});
}

// The member function pointer names the switch to be turned, and the flag tells whether it goes
// off before or after the agent is created.
struct PauseCase {
    const char* name;
    void (standin::Host::*turn)(bool);
    bool beforeTheAgent;
};

class Pause : public Verdict, public testing::WithParamInterface<PauseCase> {};

TEST_P(Pause, TheTransportIsNotPolledUntilItEnds) {
    const auto turn = GetParam().turn;
    // The library is started in either case, so the cases differ only in whether the agent already
    // exists when the switch goes off.
    start();
    if (GetParam().beforeTheAgent) (host.*turn)(false);
    // CQE is disabled because its sampling would wake the loop and spoil the count below.
    Client& client = contentClient({{"CQETimer", 0}});
    if (!GetParam().beforeTheAgent) (host.*turn)(false);

    stallDownloads();
    // The count must not move at all in five hours, so even a timer that fires and does nothing
    // would fail the test.
    const uint64_t wakeUps = host.loop.wakeUps();
    runFor(5h);
    EXPECT_EQ(host.loop.wakeUps(), wakeUps);

    (host.*turn)(true);
    EXPECT_EQ(next(client), Verdicts{kStalled});
}

INSTANTIATE_TEST_SUITE_P(
    All, Pause,
    testing::Values(PauseCase{"ScreenGoesOff", &standin::Host::setScreen, false},
                    PauseCase{"ScreenIsOff", &standin::Host::setScreen, true},
                    PauseCase{"MobileDataGoesOff", &standin::Host::setMobileData, false},
                    PauseCase{"MobileDataIsOff", &standin::Host::setMobileData, true}),
    [](const auto& test) { return test.param.name; });

}  // namespace
