#include "agent/HuxInetAgent.h"

#include "base/BrelUtils.h"
#include "base/Callback.h"
#include "base/HostCall.h"
#include "base/HostMessage.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "policy/OrvPolicyConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

constexpr int64_t kDefaultBlacklistSeconds = 900;
// Stands for the BSSID in the notice that all access points are allowed again.
constexpr const char* kEveryBssid = " ";

// Empty for a reason that is no fault of the access point's.
std::optional<int64_t> blacklistSeconds(OrvHUXResultReason reason) {
    const BrelModulesConfigType& config = policyOrDefaults();
    switch (reason) {
        case REASON_LOW_RSSI:
        case REASON_CONGESTED:
        case REASON_INCONCLUSIVE_RSSI:
            return config.ifMgr.T_BLACKLIST_CQE;
        case REASON_BQE_FAILED:
            return config.ifMgr.T_BLACKLIST_BQE;
        case REASON_TQE_FAILED:
            return config.tqe.T_BLACKLIST_TQE;
        default:
            return std::nullopt;
    }
}

AccessPointNotice noticeOf(const char* bssid, BrelInterfaceManagerWifiDisableCause cause) {
    AccessPointNotice notice{.disallowed = cause != WIFI_DISABLE_RELEASED, .cause = cause};
    copyText(notice.bssid, textOr(bssid));
    return notice;
}

}  // namespace

HuxInetAgent::~HuxInetAgent() {
    shutDown();
}

void HuxInetAgent::onShutDown() {
    HuxResult disconnected{WLAN_QUALITY_BAD, REASON_DISCONNECTED};
    HuxInetAgent::notify(disconnected);
    purge();
    tellSupplicant({});
    sendHostMessage(noticeOf(kEveryBssid, WIFI_DISABLE_PURGED));
    HUX_LOGD("HuxInetAgent is destroyed");
}

bool HuxInetAgent::registerCallbacks() {
    mMobileDataEnabled = mSrm.mobileDataEnabled;
    mInService = mSrm.mobileDataInService;
    if (!loadProfile(kLogModule)) {
        mSrm.setFeatureStatus({ORV_FEATURE_HUX, ORV_FEATURE_OFF});
        return false;
    }
    mHostEvents.subscribe(
        mSrm,
        {SRM_ANDSF_REPLACED_EVENT, SRM_NOTIFY_MOBILE_DATA_ENABLED, SRM_WLAN_STATUS_CHANGE_EVENT,
         SRM_NOTIFY_MOBILE_DATA_SVC_CHANGED, SRM_WLAN_FAMILY_STATUS_EVENT, SRM_SQI_CHANGE_EVENT},
        processSrmEvent, this);
    const _Wlan wlan = mSrm.getWlanInfo();
    HUX_LOGI("HuxInetAgent initialized for profile %s", mProfile.c_str());
    if (mayJudge(wlan.status, wlan.internetAgentAllowed)) {
        catchUpWithSsid(wlan);
        createHuxGenericController();
    }
    return true;
}

bool HuxInetAgent::mayJudge(OrvNetworkStatus status, bool allowedByHost) const {
    return status == NETWORK_CONNECTED && allowedByHost &&
           BrelUtils::isFeatureEnabled(kFeatureSelection) && mSrm.hasUserEnabledHux();
}

void HuxInetAgent::setBlacklistPermission(BlacklistPermission permission) {
    mPermission = permission;
}

void HuxInetAgent::notify(HuxResult& result) {
    HUX_LOGD(" %s:%d quality:%d reason:%d", HUX_HERE, result.quality, result.reason);
    if (result.quality == WLAN_QUALITY_BAD) {
        if (blacklistSeconds(result.reason)) addCurrentApToPending(result.reason);
    } else if (result == HuxResult{WLAN_QUALITY_GOOD, REASON_NONE}) {
        preferNetwork(ORV_RAT_WLAN);
    } else if (result.quality == WLAN_QUALITY_GOOD) {
        HUX_LOGD(" %s: Ignoring WLAN_QUALITY_GOOD due to reason = %d", __PRETTY_FUNCTION__,
                 result.reason);
    }
}

void HuxInetAgent::processSrmEvent(SrmEvent event, const void* data, void* agent) {
    HUX_LOGD("%s:%d event=%d", HUX_HERE, event);
    auto* self = callbackOwner<HuxInetAgent>(agent, kLogModule);
    if (!self) return;
    if (event == SRM_ANDSF_REPLACED_EVENT) {
        self->handleAndsfReplaced();
    } else if (event == SRM_NOTIFY_MOBILE_DATA_ENABLED) {
        const auto* state = eventData<_SrmMobileDataState>(data, kLogModule);
        if (state) self->handleMobileData(state->enabled);
    } else if (event == SRM_NOTIFY_MOBILE_DATA_SVC_CHANGED) {
        const auto* inService = eventData<uint8_t>(data, kLogModule);
        if (inService) self->handleMobileService(*inService);
    } else if (self->mInitialized) {
        self->handleWlanEvent(event, data);
    }
}

void HuxInetAgent::handleWlanEvent(SrmEvent event, const void* data) {
    if (event == SRM_WLAN_STATUS_CHANGE_EVENT) {
        const auto* wlan = eventData<OrvSrmNetworkStatusEventData>(data, kLogModule);
        if (!wlan) return;
        HUX_LOGD("HuxInetAgent received SRM_WLAN_STATUS_CHANGE_EVENT ssid: %s status: %s",
                 textOr(wlan->ssid), connectionText(wlan->status));
        handleWlanStatus(*wlan);
    } else if (event == SRM_WLAN_FAMILY_STATUS_EVENT) {
        const auto* wlan = eventData<OrvSrmNetworkStatusEventData>(data, kLogModule);
        if (wlan && mayJudge(wlan->status, wlan->internetAgentAllowed)) {
            createHuxGenericController();
        }
    } else if (event == SRM_SQI_CHANGE_EVENT) {
        if (const auto* link = wlanLinkEvent(data, kLogModule)) handleLinkStatus(link->status);
    }
}

void HuxInetAgent::handleLinkStatus(OrvNetworkStatus status) {
    if (mayJudge(status, mSrm.getWlanInfo().internetAgentAllowed)) {
        createHuxGenericController();
    } else {
        destroyHuxGenericController();
    }
}

void HuxInetAgent::handleAndsfReplaced() {
    if (!mParameters.parseProfileXML()) {
        HUX_LOGE("Failed to re-parse Andsf for internet profile!");
        return;
    }
    mParameters.updateAndsfConfig(mSsid);
    if (!std::exchange(mInitialized, true) && mSrm.getWlanInfo().status == NETWORK_CONNECTED) {
        createHuxGenericController();
    }
    send(AndsfAppliedNotice{});
}

void HuxInetAgent::handleMobileData(bool enabled) {
    HUX_LOGD("Received SRM_NOTIFY_MOBILE_DATA_ENABLED with payload = %d", enabled);
    // Stored first: blacklisting asks whether mobile data is on.
    if (std::exchange(mMobileDataEnabled, enabled) == enabled) return;
    evaluateBlacklistingAction(enabled ? MOBILE_DATA_ENABLED : MOBILE_DATA_DISABLED);
}

void HuxInetAgent::handleMobileService(bool inService) {
    HUX_LOGD("HuxInetAgent received SRM_NOTIFY_MOBILE_DATA_SVC_CHANGED status: %s",
             inService ? "In service" : "Out of service");
    mInService = inService;
    evaluateBlacklistingAction(inService ? MOBILE_DATA_IN_SVC : MOBILE_DATA_OUT_OF_SVC);
}

void HuxInetAgent::evaluateBlacklistingAction(AgentBlacklistTrigger trigger) {
    switch (trigger) {
        case HUX_FAIL:
            if (!mMobileDataEnabled || !mInService) return;
            HUX_LOGD("Trigger HUX_FAIL");
            return movePendingToBlacklisted();
        case MOBILE_DATA_ENABLED:
            HUX_LOGD("Trigger MOBILE_DATA_ENABLED");
            return movePendingToBlacklisted();
        case MOBILE_DATA_IN_SVC:
            if (!mMobileDataEnabled) return;
            HUX_LOGD("Trigger MOBILE_DATA_IN_SVC");
            return movePendingToBlacklisted();
        case MOBILE_DATA_DISABLED:
        case MOBILE_DATA_OUT_OF_SVC:
            HUX_LOGD("Trigger MOBILE_DATA_DISABLED or MOBILE_DATA_OUT_OF_SVC");
            return moveBlacklistedToPending();
    }
    HUX_LOGW("Invalid trigger received");
}

int64_t HuxInetAgent::getBlacklistTime(OrvHUXResultReason reason) const {
    return blacklistSeconds(reason).value_or(kDefaultBlacklistSeconds) * kMillisPerSecond;
}

bool HuxInetAgent::addCurrentApToPending(OrvHUXResultReason reason) {
    const std::string bssid = fieldText(mSrm.getWlanInfo().bssid);
    if (bssid.empty()) {
        HUX_LOGW("there is no access point to blacklist");
        return false;
    }
    if (mPendingBlacklistSet.contains(bssid)) {
        HUX_LOGI("bssid:%s is already in _pendingBlacklistSet", bssid.c_str());
    } else if (mBlacklistSet.contains(bssid)) {
        HUX_LOGI("%s is already in _blacklistSet", bssid.c_str());
    } else {
        BlacklistElement& element = mPendingBlacklistSet.try_emplace(bssid, mTimer).first->second;
        element.argument = {bssid, this};
        element.timer.startOnce(ScopedTimer::Delay(getBlacklistTime(reason)), BssidDisableTimeout,
                                &element.argument);
    }
    evaluateBlacklistingAction(HUX_FAIL);
    return true;
}

void HuxInetAgent::movePendingToBlacklisted() {
    // The host may grant a permission ahead of time: an attempt with nothing to move keeps it.
    if (mPendingBlacklistSet.empty() || mPermission == BLACKLIST_PERMISSION_NONE) return;
    const BlacklistPermission permission = std::exchange(mPermission, BLACKLIST_PERMISSION_NONE);
    if (permission == BLACKLIST_PERMISSION_QUOTA_REACHED) {
        HUX_LOGI("not blacklisting because mobile quota limit is reached.");
        return preferNetwork(ORV_RAT_WLAN);
    }
    if (permission != BLACKLIST_PERMISSION_ALLOWED || !mMobileDataEnabled || !mInService) return;

    mBlacklistSet.merge(mPendingBlacklistSet);
    if (!performBlacklistingAction(blacklistedBssids())) return;
    if (mController) mController->WlanDownInd();
    HUX_LOGD("Blacklisted %zu bssids", mBlacklistSet.size());
}

bool HuxInetAgent::performBlacklistingAction(const OrvBssidSet& bssids) {
    if (!tellSupplicant(bssids)) {
        HUX_LOGE("Failed to blacklist with supplicant, bailing");
        return false;
    }
    // Read first, because the host may leave the access point as soon as it is told.
    const _Wlan wlan = mSrm.getWlanInfo();
    const std::string current = wlan.status == NETWORK_CONNECTED ? fieldText(wlan.bssid) : "";
    for (const std::string& bssid : bssids) {
        notifyDisallowedAP(bssid.c_str(), WIFI_DISABLE_BLACKLISTED);
        if (bssid == current) preferNetwork(ORV_RAT_WWAN);
    }
    return true;
}

void HuxInetAgent::moveBlacklistedToPending() {
    if (!performUnblacklistingAction(blacklistedBssids())) return;
    mPendingBlacklistSet.merge(mBlacklistSet);
    if (mController) mController->WlanUpInd(kAnyDeviceId);
}

bool HuxInetAgent::performUnblacklistingAction(const OrvBssidSet& bssids) {
    if (bssids.empty()) {
        HUX_LOGW("performUnblacklistingAction got empty set");
        return false;
    }
    const bool accepted = tellSupplicant({});
    if (!accepted) HUX_LOGE("Failed to unblacklist blacklisted BSSID with supplicant");
    for (const std::string& bssid : bssids) {
        notifyDisallowedAP(bssid.c_str(), WIFI_DISABLE_RELEASED);
    }
    preferNetwork(ORV_RAT_WLAN);
    return accepted;
}

int HuxInetAgent::BssidDisableTimeout(void* argument) {
    if (const auto* owned = callbackOwner<BlacklistAPCBArg>(argument, kLogModule)) {
        // A copy, since the argument goes with its element.
        const BlacklistAPCBArg ended = *owned;
        ended.agent->release(ended.bssid);
    }
    return OrvTimer::kDone;
}

void HuxInetAgent::release(const std::string& bssid) {
    if (mPendingBlacklistSet.erase(bssid) > 0) {
        HUX_LOGD("BssidDisableTimeout: Erased %s from pending set", bssid.c_str());
    } else if (mBlacklistSet.erase(bssid) > 0) {
        HUX_LOGD("BssidDisableTimeout: Erased %s from blacklist set", bssid.c_str());
    }
    if (!tellSupplicant(blacklistedBssids())) {
        HUX_LOGE("BssidDisableTimeout: Failed to update blacklisted BSSID");
        return;
    }
    notifyDisallowedAP(bssid.c_str(), WIFI_DISABLE_RELEASED);
    preferNetwork(ORV_RAT_WLAN);
    if (mController) {
        mController->WlanUpInd(kAnyDeviceId);
    } else {
        HUX_LOGE("Unable to evaluate HUX state due to NULL controller");
    }
}

void HuxInetAgent::purge() {
    mBlacklistSet.clear();
    mPendingBlacklistSet.clear();
    HUX_LOGD("Purged all blacklist sets");
}

OrvBssidSet HuxInetAgent::blacklistedBssids() const {
    OrvBssidSet bssids;
    for (const auto& [bssid, element] : mBlacklistSet) bssids.insert(bssid);
    return bssids;
}

bool HuxInetAgent::tellSupplicant(const OrvBssidSet& bssids) {
    OrvWifiMgr* wifi = mSrm.getWifiMgr();
    const HostCall call;
    return wifi && wifi->blacklistBSSIDs(bssids);
}

void HuxInetAgent::notifyDisallowedAP(const char* bssid,
                                      BrelInterfaceManagerWifiDisableCause cause) {
    send(noticeOf(bssid, cause));
}

void HuxInetAgent::preferNetwork(orv_rat_type rat) {
    send(PreferNetworkRequest{rat});
}
