/*
 * Hands detector results to one HuxGenericController through the detectors' static callbacks and
 * compares the verdicts and states that come out. The fixture's open() builds the controller and
 * raises the Wi-Fi; channel(), bitrate() and breakBackhaul() then play the CQE, BQE and TQE
 * results. Verdicts gather in one vector until take() empties it, and state events are appended to
 * one string. Both outlast a controller that a later open() replaces, so a test that opens several
 * must drain or clear them in between.
 */
#include "base/BrelByteCounter.h"
#include "bitrate/BQSampling.h"
#include "channel/CQSampling.h"
#include "profile/HuxConfigParameters.h"
#include "support/LibraryTest.h"
#include "transport/TQSampling.h"
#include "verdict/HuxGenericController.h"
#include "verdict/HuxGenericStateMachine.h"

namespace {

using testing::IsEmpty;

// Nothing passes this number to the controller, so it has to equal the LTE threshold of the
// profile that open() writes without changes.
constexpr unsigned long kLteThreshold = 2000000;

// The using-declarations make these members public, because the static callbacks need the detector
// objects themselves as their context.
struct OpenController : HuxGenericController {
    using HuxGenericController::HuxGenericController;
    using HuxGenericController::mBqe;
    using HuxGenericController::mCqe;
    using HuxGenericController::mTqe;
    using HuxGenericController::mVerdict;
};

// A controller whose detectors are given their results by hand. No time passes, so the estimators
// give none.
class Controller : public LibraryTest {
protected:
    // The profile has to be on disk before it is parsed, and parsed before the controller is built
    // from the parameters. A failing ASSERT leaves only this helper, not the test that called it.
    void open(const XmlChanges& changes = {}) {
        device.writeProfile(profile, changes);
        BQSampling& bqSampling = *start().getBitrateEstimator();
        host.wifiUp(kSsid, kBssid);
        ASSERT_TRUE(parameters.parseProfileXML());
        parameters.updateAndsfConfig(kSsid);
        // emplace() destroys the controller of an earlier call before it builds the new one, so
        // loops may call open() repeatedly.
        controller.emplace(profile, host.timer, host.com, cqSampling, *TQSampling::getInstance(),
                           bqSampling, byteCounter, parameters, host.srm);
        controller->regResultCallback(
            [](HuxResult result, void* heard) { static_cast<Verdicts*>(heard)->push_back(result); },
            &verdicts);
        for (const auto event :
             {ORV_VESH_WLAN_STATE_CHANGE_EVENT, ORV_VESH_DEF_SEL_INVALIDATE_ICD_HISTORY}) {
            controller->regEventCallback(event, recordEvent, &published);
        }
        // The callbacks are registered before these two calls because the expected text of the ban
        // test begins with the first states, WLAN_DOWN and WLAN_TEST.
        controller->InitializeLinks();
        controller->WlanUpInd(0);
    }

    // A good channel alone brings no verdict; the passed bitrate completes the test. The kGood is
    // taken here, so callers start with no verdicts, but the published text stays.
    void openGood(const XmlChanges& changes = {}) {
        open(changes);
        channel(CQE_RESULT_GOOD);
        bitrate(RESULT_FORCE_STOPPED_AND_PASSED);
        ASSERT_EQ(take(), Verdicts{kGood});
    }

    // A bad result with the default cause is reported as kWeak.
    void channel(CQEngineResult result, BaseCqeResultCauseCode_t cause = CQ_CC_RSSI) {
        CqeBaseStateMachine::CqeUpdate({result, cause}, controller->mCqe.get());
    }
    void bitrate(int type, unsigned long bps = 0) {
        BqeBaseStateMachine::BqeUpdate(type, bps, controller->mBqe.get());
    }
    // Returns true when the failure led to a verdict and false when it was halted.
    bool breakBackhaul() {
        return TqeBaseStateMachine::connectTestFailedCb(controller->mTqe.get());
    }
    Verdicts take() { return std::exchange(verdicts, {}); }

    // An event without data is written as "invalidate"; otherwise the data is an index into
    // HUX_STATES. The trailing space separates the entries.
    static void recordEvent(BrelDefaultInterfaceSelectorEvent_e, const void* data, void* text) {
        const auto* state = static_cast<const BaseDefaultStateEnum_e*>(data);
        *static_cast<std::string*>(text) +=
            std::string(state ? HuxBaseStateMachine::HUX_STATES[*state] : "invalidate") + ' ';
    }

    // The order of the members matters: cqSampling is built from byteCounter and parameters from
    // profile. The controller comes last and is therefore destroyed first, while all it was given
    // still exists.
    const std::string profile = "voice";
    BrelByteCounter byteCounter;
    CQSampling cqSampling{host.srm, false, byteCounter};
    HuxConfigParameters parameters{host.srm, {}, DeviceFiles::kOperator, nullptr, profile};
    Verdicts verdicts;
    std::string published;
    std::optional<OpenController> controller;
};

TEST_F(Controller, ABitrateIsJudgedAgainstTheThresholdOnce) {
    // The threshold itself passes and one below it fails. A forced stop decides whatever the rate:
    // 0 can pass and 2000000 can fail. Type 5 is slow although its rate reaches the threshold.
    const struct {
        int type;
        unsigned long bps;
        HuxResult verdict;
    } cases[] = {
        {RESULT_MEASURED, kLteThreshold, kGood},
        {RESULT_MEASURED, kLteThreshold - 1, kSlow},
        {RESULT_FORCE_STOPPED_AND_PASSED, 0, kGood},
        {RESULT_FORCE_STOPPED_AND_FAILED, kLteThreshold, kSlow},
        {5, kLteThreshold, kSlow},
    };
    for (const auto& [type, bps, verdict] : cases) {
        open();
        channel(CQE_RESULT_GOOD);
        EXPECT_THAT(take(), IsEmpty());
        bitrate(type, bps);
        // The first result has ended the test, so neither of these two opposite results may add a
        // verdict.
        bitrate(RESULT_FORCE_STOPPED_AND_FAILED);
        bitrate(RESULT_FORCE_STOPPED_AND_PASSED);
        EXPECT_EQ(take(), Verdicts{verdict}) << type << ' ' << bps;
    }
}

TEST_F(Controller, ABanIsReportedAgainForEachNewCause) {
    // With DBD and BBD disabled TQE is stopped from the start, so pausing it cannot repeat a
    // report and upset the exact list below.
    openGood({{"DBD_Disabled", true}, {"BBD_Disabled", true}});
    EXPECT_EQ(controller->TqeState(), TQE_STOPPED);
    // Four bad results give three verdicts, since the second CQ_CC_RSSI brings no new cause.
    // CQE_BAN is still published once, as the state stays the same.
    for (const auto cause : {CQ_CC_RSSI, CQ_CC_RSSI, CQ_CC_INCONCLUSIVE, CQ_CC_MAC_METRICS}) {
        channel(CQE_RESULT_BAD, cause);
    }
    channel(CQE_RESULT_GOOD);
    controller->WlanDownInd();
    controller->WlanDownInd();
    EXPECT_EQ(take(), (Verdicts{kWeak, kInconclusive, kCongested, kGood, kDown}));
    EXPECT_EQ(published, "WLAN_DOWN WLAN_TEST WLAN_GOOD CQE_BAN WLAN_GOOD WLAN_DOWN ");
}

TEST_F(Controller, ABitrateThatFailedDuringABanIsMeasuredAgainAfterIt) {
    for (const bool bqeDisabledMeanwhile : {false, true}) {
        open();
        channel(CQE_RESULT_BAD);
        channel(CQE_RESULT_GOOD);
        EXPECT_EQ(controller->CqeState(), CQE_FAIL) << "until the test is over";
        bitrate(RESULT_FORCE_STOPPED_AND_FAILED);
        EXPECT_EQ(take(), Verdicts{kWeak});

        // The parameters are changed in place under the living controller, which has to follow
        // them when the channel recovers: with BQE disabled it goes straight to good, otherwise it
        // tests again.
        device.writeProfile(profile, {{"BQE_Disabled", bqeDisabledMeanwhile}});
        ASSERT_TRUE(parameters.parseProfileXML());
        parameters.updateAndsfConfig(kSsid);
        channel(CQE_RESULT_GOOD);
        EXPECT_EQ(controller->DefaultState(), bqeDisabledMeanwhile ? WLAN_GOOD : WLAN_TEST);
        EXPECT_EQ(controller->BqeState(), bqeDisabledMeanwhile ? BQE_PASS : BQE_ENABLE);
        // Drops whatever the recovery reported, so that the next pass finds exactly one kWeak.
        take();
    }
}

TEST_F(Controller, AConfigurationThatAllowsNoMeasurementPassesAfterAFailureToo) {
    open();
    channel(CQE_RESULT_BAD);
    bitrate(RESULT_FORCE_STOPPED_AND_FAILED);
    init()->getBitrateEstimator()->disableBQE();
    EXPECT_EQ(take(), Verdicts{kWeak});

    device.writePolicy({{"TopN", 0}});
    // Running for no time lets work that is already due happen without moving the clock.
    runFor(0s);
    parameters.updateAndsfConfig(kSsid);
    // No new bitrate result is handed in, so the kGood below shows that the earlier failure is not
    // held against the Wi-Fi.
    channel(CQE_RESULT_GOOD);
    runFor(0s);
    EXPECT_EQ(take(), Verdicts{kGood});
}

TEST_F(Controller, ABrokenBackhaulCountsInEveryStateOfAGoodWifi) {
    for (const bool dbdDisabled : {false, true}) {
        for (const std::string state : {"running", "paused", "after a poll"}) {
            SCOPED_TRACE(state + (dbdDisabled ? " without DBD" : ""));
            host.setMobileData(state != "paused");
            openGood({{"DBD_Disabled", dbdDisabled}});
            if (state == "after a poll") {
                TqeBaseStateMachine::TqeUpdate(true, controller->mTqe.get());
            }
            // The text already holds the states that led to WLAN_GOOD; only what the failure
            // itself publishes is compared.
            published.clear();

            EXPECT_TRUE(breakBackhaul());
            EXPECT_EQ(take(), Verdicts{kStalled});
            EXPECT_EQ(published, "invalidate WLAN_DOWN ");
            EXPECT_EQ(controller->TqeState(), TQE_STOPPED);
        }
    }
}

// Four failures go in, three by breakBackhaul() and one by TqeUpdate(), and the log counts below
// add up to four.
TEST_F(Controller, ATransportFailureIsHaltedUnlessItCanChangeTheVerdict) {
    open();
    EXPECT_FALSE(breakBackhaul());
    openGood({{"BBD_Disabled", true}});
    EXPECT_FALSE(breakBackhaul());
    openGood({{"DBD_Disabled", true}});
    TqeBaseStateMachine::TqeUpdate(false, controller->mTqe.get());
    controller->mCqe->CqeDisableInd();
    EXPECT_FALSE(breakBackhaul());

    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(logged("halted, as The current HUX state is not WLAN GOOD."), 1U);
    EXPECT_EQ(logged("halted, as TQE is not enabled."), 2U);
    EXPECT_EQ(logged("halted, as CQE is not GOOD."), 1U);
}

TEST_F(Controller, ANewRetestTimerReplacesTheOld) {
    // The two periods differ so that the state tells which timer fired: a surviving first timer
    // would start the test after 10 s, long before the check at 19.999 s.
    device.writePolicy({{"T_BLACKLIST_BQE", 10}, {"T_BLACKLIST_ICD", 20}});
    open();
    controller->WlanDownInd();
    auto& verdict = static_cast<HuxGenericStateMachine&>(*controller->mVerdict);
    verdict.SetBlacklistTimer(BLACKLIST_TIMER_BQE);
    verdict.SetBlacklistTimer(BLACKLIST_TIMER_ICD);
    runFor(19999ms);
    EXPECT_EQ(controller->DefaultState(), WLAN_DOWN);
    runFor(1ms);
    EXPECT_EQ(controller->DefaultState(), WLAN_TEST);
}

}  // namespace
