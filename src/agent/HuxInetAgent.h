#pragma once

#include <map>

#include "OrvMessages.h"
#include "OrvWifiMgr.h"
#include "agent/HuxAgent.h"
#include "base/HostMessage.h"
#include "base/ScopedTimer.h"

enum AgentBlacklistTrigger : uint32_t {
    HUX_FAIL,
    MOBILE_DATA_ENABLED,
    MOBILE_DATA_DISABLED,
    MOBILE_DATA_IN_SVC,
    MOBILE_DATA_OUT_OF_SVC,
};

// The agent that steers the device's default path to the internet, through host messages in place
// of an observer.
//
// An access point that is judged bad becomes pending for a time. While cellular data can take over,
// and if the host permits, the supplicant is told to avoid it: it is then blacklisted.
class HUX_EXPORT HuxInetAgent : public HuxAgent {
public:
    using HuxAgent::HuxAgent;
    ~HuxInetAgent() override;

    void notify(HuxResult& result) override;
    bool registerCallbacks() override;
    void setBlacklistPermission(BlacklistPermission permission) override;

    static void processSrmEvent(SrmEvent event, const void* data, void* agent);
    // Takes a BlacklistAPCBArg.
    static int BssidDisableTimeout(void* argument);

    // False when the host names no access point.
    bool addCurrentApToPending(OrvHUXResultReason reason);
    void evaluateBlacklistingAction(AgentBlacklistTrigger trigger);
    void notifyDisallowedAP(const char* bssid, BrelInterfaceManagerWifiDisableCause cause);
    // In milliseconds.
    int64_t getBlacklistTime(OrvHUXResultReason reason) const;
    // Forgets every access point, and tells nobody.
    void purge();

private:
    struct BlacklistAPCBArg {
        std::string bssid;
        HuxInetAgent* agent = nullptr;
    };

    // It keeps its address, and so its running timer, when it moves from one set to the other.
    struct BlacklistElement {
        explicit BlacklistElement(OrvTimer& service) : timer(service) {}

        BlacklistAPCBArg argument;
        ScopedTimer timer;
    };
    using BlacklistSet = std::map<std::string, BlacklistElement>;

    void onShutDown() override;

    void handleWlanEvent(SrmEvent event, const void* data);
    void handleLinkStatus(OrvNetworkStatus status);
    void handleAndsfReplaced();
    void handleMobileData(bool enabled);
    void handleMobileService(bool inService);
    bool mayJudge(OrvNetworkStatus status, bool allowedByHost) const;

    void movePendingToBlacklisted();
    void moveBlacklistedToPending();
    bool performBlacklistingAction(const OrvBssidSet& bssids);
    bool performUnblacklistingAction(const OrvBssidSet& bssids);
    void release(const std::string& bssid);

    OrvBssidSet blacklistedBssids() const;
    bool tellSupplicant(const OrvBssidSet& bssids);
    void preferNetwork(orv_rat_type rat);

    // The host may have destroyed the agent from inside the message before.
    template <typename Payload>
    void send(const Payload& payload) const {
        if (!isShutDown()) sendHostMessage(payload);
    }

    bool mMobileDataEnabled = false;
    bool mInService = false;
    BlacklistPermission mPermission = BLACKLIST_PERMISSION_NONE;
    BlacklistSet mBlacklistSet;
    BlacklistSet mPendingBlacklistSet;
};
