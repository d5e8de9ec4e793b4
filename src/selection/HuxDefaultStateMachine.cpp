/*
 * Takes a Wi-Fi link through its verdict and acts on each result. An association moves it from
 * WLAN_DOWN to WLAN_TEST, where the detectors run; a pass leads to WLAN_GOOD and the default
 * network, a channel failure to CQE_BAN, and a backhaul failure back to WLAN_DOWN with the access
 * point disabled. Each step publishes the new state, and a listener may change it again during
 * that call, so startTest and GoToWLANGood check mState before they go on.
 */
#include "selection/HuxDefaultStateMachine.h"

#include "base/Text.h"
#include "selection/BrelInterfaceSelection.h"
#include "selection/HuxDefaultController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kDefaultSelector;

}  // namespace

HuxDefaultStateMachine::HuxDefaultStateMachine(const std::string& profile,
                                               BrelInterfaceManager* interfaces,
                                               BrelSocketManager* sockets,
                                               BrelInterfaceSelection* selection)
    : HuxBaseStateMachine(profile, {.module = kLogModule, .lead = ""}),
      mInterfaces(*interfaces),
      mSockets(*sockets),
      mSelection(*selection) {
    HUX_LOGI(" HuxDefaultState Ctor.");
}

void HuxDefaultStateMachine::InitializeLinks(HuxBaseController* controller,
                                             CqeBaseStateMachine* cqe, BqeBaseStateMachine* bqe,
                                             TqeBaseStateMachine* tqe) {
    link(controller, cqe, bqe, tqe);
    HUX_LOGD(" Initializelinks done in HuxDefaultState");
}

// An association counts only from WLAN_DOWN. One that comes during a test, after a good verdict or
// under a ban is discarded, so WlanDownInd has to come between two associations.
void HuxDefaultStateMachine::WlanUpInd(unsigned deviceId) {
    if (mController && mState == WLAN_DOWN) {
        startTest(deviceId);
    } else {
        HUX_LOGT("Discarding WlanUpInd in state %d", mState);
    }
    HUX_LOGT("%s:%d %d", HUX_HERE, mState);
}

void HuxDefaultStateMachine::WlanDownInd(OrvHUXResultReason /*reason*/) {
    if (!mController) return;
    const std::string reason = describe("disassociated from", bssidOf(mDeviceId));
    stopDetectors();
    // Only from WLAN_GOOD can the Wi-Fi still be the default that this machine asked for. A test
    // never made it so, and handleCqeFail has already dealt with the traffic before a ban.
    if (mState == WLAN_GOOD) {
        controller().WwanDefaultInd();
    } else if (mState == WLAN_DOWN) {
        HUX_LOGD("Duplicate down indication.");
    } else {
        HUX_LOGT("%s:%d ORV_VESH_DEF_SEL_WLAN_DOWN", HUX_HERE);
    }
    changeState(WLAN_DOWN, reason.c_str());
    publish();
}

void HuxDefaultStateMachine::DetectorChangeInd() {
    judgeDetectors();
}

void HuxDefaultStateMachine::GoToWLANGood() {
    changeState(WLAN_GOOD);
    publish();
    // A listener may have taken the Wi-Fi down again.
    if (mState != WLAN_GOOD) return;
    controller().WlanDefaultInd();
    mCqe->notifyDefaultRat(ORV_RAT_WLAN);
}

void HuxDefaultStateMachine::handleTqeFail() {
    if (takeTqeFailure()) abandonAccessPoint(WIFI_DISABLE_TQE);
}

void HuxDefaultStateMachine::handleCqeFail() {
    if (mState == CQE_BAN) return;
    // Read before the state changes, because it picks the remedy: a good Wi-Fi hands its traffic
    // to WWAN if there is such an interface, while a failed test resets the CQE machine and
    // updates the sockets.
    const bool wasGood = mState == WLAN_GOOD;
    changeState(CQE_BAN);
    if (wasGood) controller().SwitchToWWANIfInterfaceAvailable();
    publish();
    if (!wasGood) {
        mCqe->CqeResetInd();
        // Sockets went to the Wi-Fi during its test, and no change of the default will move them.
        mSockets.UpdateConfig(&mSelection);
    }
    HUX_LOGT("%s:%d ORV_VESH_DEF_SEL_CQE_BAN", HUX_HERE);
}

void HuxDefaultStateMachine::handleBqeFail() {
    abandonAccessPoint(WIFI_DISABLE_BQE);
}

void HuxDefaultStateMachine::startTest(unsigned deviceId) {
    const std::string bssid = bssidOf(deviceId);
    // A blacklisted access point leaves the state at WLAN_DOWN, so the next association is
    // considered afresh.
    if (mInterfaces.detectBlacklistedBssid(bssid)) return;

    // Before the detectors start: one that fails at once has this interface's BSSID disabled.
    mDeviceId = deviceId;
    changeState(WLAN_TEST, describe("associated to", bssid).c_str());
    publish();
    HUX_LOGT("%s:%d ORV_VESH_DEF_SEL_WLAN_TEST, starting BQE and ICD tests...", HUX_HERE);
    if (mState == WLAN_TEST) startDetectors();
}

void HuxDefaultStateMachine::abandonAccessPoint(BrelInterfaceManagerWifiDisableCause cause) {
    // The link goes down first, so the move away from a good Wi-Fi is requested before its access
    // point is disabled. WlanDownInd leaves mDeviceId alone, so it still names the interface here.
    // A disassociation reported afterwards finds WLAN_DOWN and counts as a duplicate.
    WlanDownInd(REASON_NONE);
    mInterfaces.WlanBssidDisable(mDeviceId, cause);
}

std::string HuxDefaultStateMachine::bssidOf(unsigned deviceId) const {
    std::string bssid;
    mInterfaces.getBSSIDFromDevId(deviceId, bssid);
    return bssid;
}

std::string HuxDefaultStateMachine::describe(const char* change, const std::string& bssid) const {
    return formatText("%s %s (%s)", change, mInterfaces.getSSID().c_str(), bssid.c_str());
}

// The cast is unchecked and rests on what InitializeLinks was given. Callers must know that
// mController is set.
HuxDefaultController& HuxDefaultStateMachine::controller() const {
    return static_cast<HuxDefaultController&>(*mController);
}
