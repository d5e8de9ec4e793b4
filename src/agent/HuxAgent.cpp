#include "agent/HuxAgent.h"

#include "agent/AgentSupervisor.h"
#include "base/Callback.h"
#include "base/HostCall.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

constexpr std::pair<OrvHUXResultReason, const char*> kReasonTexts[] = {
    {REASON_DISCONNECTED, ", because it is disconnected"},
    {REASON_NONE, " "},
    {REASON_LOW_RSSI, ", because RSSI is not meeting the criteria"},
    {REASON_CONGESTED, ", because it is congested"},
    {REASON_INCONCLUSIVE_RSSI, ", because RSSI is in inconclusive range"},
    {REASON_BQE_FAILED, ", because backhaul quality estimation failed"},
    {REASON_TQE_FAILED, ", because transport quality estimation failed"},
};

std::string reasonText(OrvHUXResultReason reason) {
    for (const auto& [known, text] : kReasonTexts) {
        if (known == reason) return text;
    }
    return ", reason is unknown";
}

std::string verdictText(const HuxResult& result) {
    if (result.quality == WLAN_QUALITY_GOOD) return "Wifi is good";
    return (result.quality == WLAN_QUALITY_BAD ? "Wifi is bad" : "Wifi quality is unknown") +
           reasonText(result.reason);
}

void silence(HuxGenericController& controller) {
    controller.regResultCallback([](HuxResult, void*) {}, nullptr);
}

}  // namespace

HuxAgent::HuxAgent(std::string profile, OrvTimer& timer, OrvCom& com, CQSampling& cqSampling,
                   TQSampling& tqSampling, BQSampling& bqSampling, BrelByteCounter& byteCounter,
                   OrvSrm& srm, const _CQEClientOverridesArray& overrides,
                   const std::string& region, LocalLogBuffer* logBuffer)
    : mProfile(std::move(profile)),
      mTimer(timer),
      mSrm(srm),
      mParameters(srm, overrides, region, logBuffer, mProfile),
      mCom(com),
      mCqSampling(cqSampling),
      mTqSampling(tqSampling),
      mBqSampling(bqSampling),
      mByteCounter(byteCounter),
      mOverrides(overrides),
      mRegion(region),
      mLogBuffer(logBuffer) {}

HuxAgent::~HuxAgent() {
    shutDown();
    if (mSupervisor) mSupervisor->forget(*this);
    HUX_LOGD(" HuxAgent is destroyed. ");
}

void HuxAgent::shutDown() {
    if (std::exchange(mShutDown, true)) return;
    mHostEvents.reset();
    // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall): a derived destructor comes first
    if (mInitialized) onShutDown();
    destroyHuxGenericController();
    mObserver = nullptr;
}

// Without a report: a host that is closing down may have destroyed its observer already.
void HuxAgent::onSamplersGone() {
    mSupervisor = nullptr;
    mSamplersGone = true;
    mController.reset();
    mEndedControllers.flush();
}

bool HuxAgent::registerCallbacks() {
    if (!loadProfile(kLogModule)) return false;
    mHostEvents.subscribe(mSrm, {SRM_WLAN_STATUS_CHANGE_EVENT, SRM_SQI_CHANGE_EVENT},
                          srmEventHandler, this);
    HUX_LOGI("HuxAgent initialized for profile %s", mProfile.c_str());
    return true;
}

bool HuxAgent::loadProfile(LogModule module) {
    if (!mParameters.parseProfileXML()) {
        HUX_LOG_AS(module, ORV_LOG_ERROR, "Failed to parse profile xml files! Abort HUX for %s",
                   mProfile.c_str());
        return false;
    }
    mInitialized = true;
    mParameters.updateAndsfConfig(mSsid);
    return true;
}

void HuxAgent::attach(HuxObserver* observer) {
    mObserver = observer;
}

void HuxAgent::startController() {
    const _Wlan wlan = mSrm.getWlanInfo();
    HUX_LOGD("HuxAgent: current wlan status is %d. Start controller if %d", wlan.status,
             NETWORK_CONNECTED);
    if (wlan.status != NETWORK_CONNECTED) return;
    catchUpWithSsid(wlan);
    createHuxGenericController();
}

void HuxAgent::srmEventHandler(SrmEvent event, const void* data, void* agent) {
    auto* self = callbackOwner<HuxAgent>(agent, kLogModule);
    if (!self) return;
    if (event == SRM_WLAN_STATUS_CHANGE_EVENT) {
        const auto* wlan = eventData<OrvSrmNetworkStatusEventData>(data, kLogModule);
        if (!wlan) return;
        HUX_LOGT("Received SRM_WLAN_STATUS_CHANGE_EVENT status %s", connectionText(wlan->status));
        self->handleWlanStatus(*wlan);
    } else if (event == SRM_SQI_CHANGE_EVENT) {
        HUX_LOGI(" HuxAgent received SQI_CHANGE_Event");
        const auto* link = wlanLinkEvent(data, kLogModule);
        if (!link) return;
        if (link->status == NETWORK_CONNECTED) self->createHuxGenericController();
        if (link->status == NETWORK_DISCONNECTED) self->destroyHuxGenericController();
    }
}

const OrvSrmLinkQualityEventData* HuxAgent::wlanLinkEvent(const void* data, LogModule module) {
    const auto* link = eventData<OrvSrmLinkQualityEventData>(data, module);
    return link && link->rat == ORV_RAT_WLAN ? link : nullptr;
}

const char* HuxAgent::connectionText(OrvNetworkStatus status) {
    return status == NETWORK_CONNECTED ? "Connected" : "Not connected";
}

void HuxAgent::handleWlanStatus(const OrvSrmNetworkStatusEventData& wlan) {
    if (wlan.status == NETWORK_CONNECTED) useSsid(textOr(wlan.ssid));
}

void HuxAgent::catchUpWithSsid(const _Wlan& wlan) {
    if (const std::string ssid = fieldText(wlan.ssid); ssid != mSsid) useSsid(ssid);
}

void HuxAgent::useSsid(const std::string& ssid) {
    if (ssid.empty()) return;
    mSsid = ssid;
    mParameters.updateAndsfConfig(mSsid);
}

void HuxAgent::createHuxGenericController() {
    if (mController || mShutDown || mSamplersGone) return;
    HUX_LOGI("Creating hux controller for profile %s", mProfile.c_str());
    mController =
        std::make_unique<HuxGenericController>(mProfile, mTimer, mCom, mCqSampling, mTqSampling,
                                               mBqSampling, mByteCounter, mParameters, mSrm);
    HUX_LOGI("Registering Callback handleClientStateMachineResult");
    mController->regResultCallback(handleClientStateMachineResult, this);
    mController->InitializeLinks();
    if (mSupervisor) mController->setScreenOn(mSupervisor->isScreenOn());
    mController->WlanUpInd(kAnyDeviceId);
}

void HuxAgent::destroyHuxGenericController() {
    if (!mController) return;
    auto controller = std::move(mController);
    HUX_LOGI("Destroying hux controller for profile %s", mProfile.c_str());
    report({WLAN_QUALITY_BAD, REASON_DISCONNECTED});
    // The host may have connected again meanwhile, and heard of that connection already.
    if (mController) silence(*controller);
    controller->WlanDownInd();
    // An operation of its own that is still on the stack may have more to report.
    silence(*controller);
    mEndedControllers.dispose(std::move(controller), mTimer);
}

void HuxAgent::handleClientStateMachineResult(HuxResult result, void* agent) {
    if (auto* self = callbackOwner<HuxAgent>(agent, kLogModule)) self->report(result);
}

// The last reports of every kind of agent go to the observer.
void HuxAgent::report(HuxResult result) {
    // The host can bring about a pass while the news of a disconnection is still on its way round.
    const bool disconnected = mSrm.getWlanInfo().status == NETWORK_DISCONNECTED;
    if (disconnected && result.quality == WLAN_QUALITY_GOOD) return;
    if (mShutDown) {
        HuxAgent::notify(result);
    } else {
        notify(result);  // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)
    }
}

void HuxAgent::notify(HuxResult& result) {
    if (mLogBuffer) mLogBuffer->addLogWithTimestamp(resultLine(result));
    if (!mObserver) return;
    const HostCall call;
    mObserver->update(result);
}

std::string HuxAgent::resultLine(const HuxResult& result) const {
    const auto& [band2, band5, band6] = mOverrides.bands;
    return formatText(
        "%s_%s overrides:: 2.4GHz high:%d 2.4GHz low: %d 5GHz high: %d 5GHz low: %d 6GHz high: %d "
        "6GHz low: %d%s",
        mRegion.c_str(), mProfile.c_str(), band2.add, band2.drop, band5.add, band5.drop, band6.add,
        band6.drop, verdictText(result).c_str());
}
