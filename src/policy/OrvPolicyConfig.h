#pragma once

#include <memory>
#include <string>

#include "EventDispatcher.h"
#include "OrvEvents.h"
#include "base/Subscription.h"
#include "policy/BrelConfig.h"

struct BrelAndsfParams;

// Dispatched without data, once after each subscriber's call.
enum OrvPolicyUpdateEvent_e : uint32_t { ORV_POLICY_CHANGED_EVENT = 0 };

// The policy that every module reads. Each change of the policy file, the access point or the ANDSF
// database is built in a spare buffer, which then becomes the active one. The factory keeps the one
// instance alive. For the host's thread only.
class HUX_EXPORT OrvPolicyConfig : public OrvBasePolicyConfig,
                                   public EventDispatcher<OrvPolicyUpdateEvent_e> {
    struct SharedOnly {
        explicit SharedOnly() = default;
    };

public:
    // Never null. While nobody holds the instance, this makes a new one that is not initialised.
    static std::shared_ptr<OrvPolicyConfig> getSharedInstance();

    explicit OrvPolicyConfig(SharedOnly);
    OrvRetType refresh() override;
    ~OrvPolicyConfig() override;

    // May be repeated, which makes up for whatever the host could not offer before.
    OrvRetType initialize(OrvCom* com);

    // Null before initialize. The values hold until the next rebuild, so do not keep the pointer.
    BrelModulesConfigType* getModulesConfiguration() const;
    BrelConfig& getBrelCfg();

    static void processOrvCmd(SrmEvent event, const void* data, void* user);
    static void BrelConfigFileModifiedCb();

    // The two rebuilds. Neither notifies, and one that fails leaves the active buffer as it was.
    OrvRetType mergeBrelConfigParams();
    OrvRetType pullAndsfOemParams();

    void setCurrentApid(const char* ssid);
    // Switches ICD off in the active buffer if the operator's list excludes this access point.
    void setIcdMode(const char* ssid);

    OrvRetType notifyModulesOfConfigChanges();
    // Both add to `mask` the BrelPolicyChange bits for what differs between the two buffers.
    OrvRetType compareModulesCfgBuffers(uint16_t& mask) const;
    OrvRetType comparePolicyPrefConfigBuffers(uint16_t& mask) const;

    OrvRetType dump() const;

    // Copies everything but IcdConfigType, which each rebuild sets itself.
    static OrvRetType configBufferDeepCopy(BrelModulesConfigType* to,
                                           const BrelModulesConfigType* from);
    static OrvRetType freePolicyPrefConfig(BrelModulesConfigType* buffer);
    static void updateTqeAndsfCfg(BrelModulesConfigType* buffer, const BrelAndsfParams& params);
    // Adds the default poll entries of WLAN and WWAN.
    static void InitCfgBuffer(BrelModulesConfigType* buffer);

private:
    void createBuffers();
    void parseBrelCfg(OrvCom* com);
    BrelModulesConfigType& startRebuild();
    void onWlanStatus(const OrvSrmNetworkStatusEventData& status);
    void onAndsfReplaced();

    std::unique_ptr<BrelModulesConfigType> mBuffers[2];
    BrelModulesConfigType* mActive = nullptr;  // one of mBuffers
    BrelConfig mBrelConfig;
    std::string mCurrentApid;
    Subscription<SrmEvent> mHostEvents;
};

// The shared object's active values, or null when no initialised policy object lives. They hold
// until the next rebuild, so do not keep the pointer.
HUX_EXPORT const BrelModulesConfigType* activeModulesConfiguration();

// The same, or the defaults while there are none. Do not keep the reference.
HUX_EXPORT const BrelModulesConfigType& policyOrDefaults();
