#include "policy/OrvPolicyConfig.h"

#include "OrvSrm.h"
#include "base/Callback.h"
#include "base/HostMessage.h"
#include "base/Snapshot.h"
#include "base/Text.h"
#include "policy/OrvAndsfPolicy.h"
#include "policy/PolicyDump.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

constexpr BrelBeePollParametersType kDefaultWlanPoll = {};
constexpr BrelBeePollParametersType kDefaultWwanPoll = {.PollInterval = 70};

std::weak_ptr<OrvPolicyConfig> sharedInstance;

// The TQE values that the operator sets. The others are the policy file's.
void copyOperatorValues(BrelTqeConfigType& to, const BrelTqeConfigType& from) {
    to.BBD_Disabled = from.BBD_Disabled;
    to.DBD_Disabled = from.DBD_Disabled;
    to.DGIMThresh = from.DGIMThresh;
    to.DBDTputThresh = from.DBDTputThresh;
    to.TQETimeWindow = from.TQETimeWindow;
    to.RatioThresh = from.RatioThresh;
}

// The file's values, with those of `current` for whatever a file cannot set or does not list.
BrelConfigParamsType merged(BrelConfigParamsType file, const BrelConfigParamsType& current) {
    file.ifMgr.AuthApps = current.ifMgr.AuthApps;
    file.bqe.BQE_Disabled = current.bqe.BQE_Disabled;
    file.bqe.BeePollParams.insert(current.bqe.BeePollParams.begin(),
                                  current.bqe.BeePollParams.end());
    file.icd.ICD_Disabled = current.icd.ICD_Disabled;
    file.icd.MaxAuthTime = current.icd.MaxAuthTime;
    file.icd.IcdBanRetest = current.icd.IcdBanRetest;
    file.icd.IcdApIds.insert(current.icd.IcdApIds.begin(), current.icd.IcdApIds.end());
    copyOperatorValues(file.tqe, current.tqe);
    return file;
}

void applyAndsfParams(BrelModulesConfigType& buffer, const BrelAndsfParams& params) {
    buffer.cqe = params.CQECfg;
    buffer.ifMgr.AuthApps = params.AuthApps;
    buffer.bqe.BQE_Disabled = params.BQE_Disabled;
    buffer.icd.ICD_Disabled = params.ICD_Disabled;
    buffer.icd.MaxAuthTime = params.MaxAuthTime;
    buffer.icd.IcdBanRetest = params.IcdBanRetest;
    buffer.icd.IcdConfigType = params.IcdConfigType;
    buffer.icd.IcdApIds = params.IcdApIds;
    OrvPolicyConfig::updateTqeAndsfCfg(&buffer, params);
}

bool macThresholdsDiffer(const BrelCQEConfigType& a, const BrelCQEConfigType& b) {
    if (isTarskFamily(a.wlanChipSetType)) return a.tarskConfigType != b.tarskConfigType;
    // The fail weights follow from the others.
    BrelOstrelConfigType thresholds = a.ostrelConfigType;
    thresholds.FailMetricWeight2a = b.ostrelConfigType.FailMetricWeight2a;
    thresholds.FailMetricWeight2b = b.ostrelConfigType.FailMetricWeight2b;
    return thresholds != b.ostrelConfigType;
}

bool cqeDiffers(const BrelCQEConfigType& a, const BrelCQEConfigType& b) {
    return macThresholdsDiffer(a, b) ||
           !std::ranges::equal(a.RSSIAddThreshold, b.RSSIAddThreshold) ||
           !std::ranges::equal(a.RSSIDropThreshold, b.RSSIDropThreshold) ||
           a.RSSIMacTimerThreshold != b.RSSIMacTimerThreshold ||
           a.RSSIAveragingInterval != b.RSSIAveragingInterval || a.CQETimer != b.CQETimer ||
           a.MACHysteresisTimer != b.MACHysteresisTimer ||
           a.MACStatsAveragingAlpha != b.MACStatsAveragingAlpha;
}

uint16_t changesBetween(const BrelModulesConfigType& a, const BrelModulesConfigType& b) {
    const struct {
        bool changed;
        BrelPolicyChange bit;
        const char* text;
    } groups[] = {
        {a.ifSelection.HysteresisTimer != b.ifSelection.HysteresisTimer, POLICY_HYSTERESIS_CHANGED,
         "OrvPolicyConfig IF Selection: Hysteresis Timer changed"},
        {a.linkPathMgr.PathHistory != b.linkPathMgr.PathHistory, POLICY_PATH_HISTORY_CHANGED,
         "OrvPolicyConfig Link Path Manager: History changed"},
        {a.wifiMgr.DefaultState != b.wifiMgr.DefaultState, POLICY_DEFAULT_STATE_CHANGED,
         "OrvPolicyConfig WiFi Cfg: Default State changed"},
        {a.ifMgr.T_BLACKLIST_BQE != b.ifMgr.T_BLACKLIST_BQE, POLICY_BLACKLIST_TIMER_CHANGED,
         "OrvPolicyConfig IfManager Cfg: BQE Blacklist Timer changed"},
        {a.ifMgr.T_BLACKLIST_ICD != b.ifMgr.T_BLACKLIST_ICD, POLICY_BLACKLIST_TIMER_CHANGED,
         "OrvPolicyConfig IfManager Cfg: ICD Blacklist Timer changed"},
        {a.ifMgr.T_BLACKLIST_CQE != b.ifMgr.T_BLACKLIST_CQE, POLICY_BLACKLIST_TIMER_CHANGED,
         "OrvPolicyConfig IfManager Cfg: CQE Blacklist Timer changed"},
        {cqeDiffers(a.cqe, b.cqe), POLICY_CQE_CHANGED,
         "One or more parameters of OrvPolicyConfig CQE Cfg changed"},
        {a.tqe != b.tqe, POLICY_TQE_CHANGED,
         "One or more parameters of OrvPolicyConfig TQE Cfg changed"},
    };
    uint16_t mask = 0;
    for (const auto& group : groups) {
        if (!group.changed) continue;
        HUX_LOGD("%s", group.text);
        mask |= group.bit | POLICY_CHANGED;
    }
    return mask;
}

}  // namespace

const BrelModulesConfigType* activeModulesConfiguration() {
    return OrvPolicyConfig::getSharedInstance()->getModulesConfiguration();
}

const BrelModulesConfigType& policyOrDefaults() {
    static const BrelModulesConfigType kDefaults{};
    const BrelModulesConfigType* active = activeModulesConfiguration();
    return active ? *active : kDefaults;
}

std::shared_ptr<OrvPolicyConfig> OrvPolicyConfig::getSharedInstance() {
    std::shared_ptr<OrvPolicyConfig> instance = sharedInstance.lock();
    if (!instance) sharedInstance = instance = std::make_shared<OrvPolicyConfig>(SharedOnly());
    return instance;
}

OrvPolicyConfig::OrvPolicyConfig(SharedOnly) {}

OrvPolicyConfig::~OrvPolicyConfig() = default;

OrvRetType OrvPolicyConfig::refresh() {
    return ORV_RET_OK;
}

OrvRetType OrvPolicyConfig::initialize(OrvCom* com) {
    if (!mActive) createBuffers();
    OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGE("SRM is NULL, the policy will not follow the host's events");
    } else if (!mHostEvents.isActive()) {
        // Registering anew would put us behind the agents, which read what we have pulled.
        mHostEvents.subscribe(*srm, {SRM_ANDSF_REPLACED_EVENT, SRM_WLAN_STATUS_CHANGE_EVENT},
                              processOrvCmd, this);
    }
    parseBrelCfg(com);
    return ORV_RET_OK;
}

void OrvPolicyConfig::createBuffers() {
    const ChipsetClass chipsetClass = OrvAndsfPolicy::getInstance()->chipsetClass();
    for (auto& buffer : mBuffers) {
        buffer = std::make_unique<BrelModulesConfigType>();
        buffer->cqe.wlanChipSetType = chipsetClass;
    }
    mActive = mBuffers[0].get();
    InitCfgBuffer(mActive);
}

void OrvPolicyConfig::parseBrelCfg(OrvCom* com) {
    mBrelConfig.initialize(com, BrelConfigFileModifiedCb);
    if (mBrelConfig.refresh() == ORV_RET_OK) {
        HUX_LOGI("OrvPolicyConfig initialized OK");
    } else {
        HUX_LOGE("BrelConfig failed to refresh");
    }
}

BrelModulesConfigType* OrvPolicyConfig::getModulesConfiguration() const {
    if (!mActive) {
        HUX_LOGW(
            "BrelModulesConfigType configuration not yet                     initialized (missing "
            "file?), returning                     default config");
    }
    return mActive;
}

BrelConfig& OrvPolicyConfig::getBrelCfg() {
    return mBrelConfig;
}

void OrvPolicyConfig::processOrvCmd(SrmEvent event, const void* data, void* /*user*/) {
    if (event == SRM_ANDSF_REPLACED_EVENT) {
        getSharedInstance()->onAndsfReplaced();
    } else if (event == SRM_WLAN_STATUS_CHANGE_EVENT) {
        const auto* status = eventData<OrvSrmNetworkStatusEventData>(data, kLogModule);
        if (status) getSharedInstance()->onWlanStatus(*status);
    }
}

void OrvPolicyConfig::onWlanStatus(const OrvSrmNetworkStatusEventData& status) {
    HUX_LOGT("Received SRM_WLAN_STATUS_CHANGE_EVENT status %d ssid %s", status.status,
             textOr(status.ssid, "null"));
    if (status.status != NETWORK_CONNECTED || !status.ssid || !*status.ssid) return;
    setCurrentApid(status.ssid);
    pullAndsfOemParams();
    setIcdMode(status.ssid);
    notifyModulesOfConfigChanges();
}

void OrvPolicyConfig::onAndsfReplaced() {
    OrvAndsfPolicy::refreshDatabase();
    pullAndsfOemParams();
    notifyModulesOfConfigChanges();
    sendHostMessage(AndsfAppliedNotice{});
}

void OrvPolicyConfig::BrelConfigFileModifiedCb() {
    const auto policy = getSharedInstance();
    policy->mergeBrelConfigParams();
    policy->notifyModulesOfConfigChanges();
}

// Makes the spare buffer a copy of the active one, so that a rebuild that stops here is no change.
BrelModulesConfigType& OrvPolicyConfig::startRebuild() {
    BrelModulesConfigType* spare = mBuffers[mActive == mBuffers[0].get() ? 1 : 0].get();
    configBufferDeepCopy(spare, mActive);
    return *spare;
}

OrvRetType OrvPolicyConfig::mergeBrelConfigParams() {
    HUX_LOGD("merging BrelConfig parameters into OrvPolicyConfig buffer");
    const BrelConfigParamsType* file = mBrelConfig.activeParams();
    if (!file) {
        HUX_LOGW(
            "BrelConfigParamsType configuration not yet                       initialized (missing "
            "file?), returning                       default config");
    }
    if (!file || !mActive) return ORV_RET_ERROR;

    BrelModulesConfigType& working = startRebuild();
    static_cast<BrelConfigParamsType&>(working) = merged(*file, *mActive);
    mActive = &working;
    dump();
    return ORV_RET_OK;
}

OrvRetType OrvPolicyConfig::pullAndsfOemParams() {
    HUX_TRACE();
    if (!getModulesConfiguration()) return ORV_RET_ERROR;
    BrelModulesConfigType& working = startRebuild();

    BrelAndsfParams params;
    params.initCQEParams();
    OrvAndsfPolicy* store = OrvAndsfPolicy::getInstance();
    if (!store->getBrelAndsfParams(mCurrentApid, &params)) {
        HUX_LOGE("could not grab andsf parameters");
        return ORV_RET_ERROR;
    }
    params.CQECfg.wlanChipSetType = mActive->cqe.wlanChipSetType;
    HUX_LOGD("andsfOemParams.CQECfg.wlanChipSetType = %d", params.CQECfg.wlanChipSetType);

    applyAndsfParams(working, params);
    mActive = &working;
    dump();
    store->dump();
    return ORV_RET_OK;
}

void OrvPolicyConfig::setCurrentApid(const char* ssid) {
    mCurrentApid = textOr(ssid);
    HUX_LOGT("Setting current apid to %s", mCurrentApid.c_str());
}

void OrvPolicyConfig::setIcdMode(const char* ssid) {
    if (!getModulesConfiguration()) return;
    BrelIcdMgrConfigType& icd = mActive->icd;
    const bool listed = icd.IcdApIds.contains(textOr(ssid));
    if (icd.IcdConfigType == (listed ? kIcdDisabledForListed : kIcdEnabledForListed)) {
        icd.ICD_Disabled = true;
    }
    HUX_LOGD("ICD is %s for ssid %s", switchText(icd.ICD_Disabled), textOr(ssid));
}

OrvRetType OrvPolicyConfig::notifyModulesOfConfigChanges() {
    uint16_t mask = 0;
    comparePolicyPrefConfigBuffers(mask);
    if (!(mask & POLICY_CHANGED)) return ORV_RET_OK;

    HUX_LOGD("%zu OrvPolicyConfig subscribers to be notified ppc changed.", subscribers().size());
    forEachRemaining(subscribers(), [&](const Subscriber& subscriber) {
        HUX_LOGD("OrvPolicyConfig Calling subscriber to be notified ppc changed %p",
                 reinterpret_cast<void*>(subscriber.callback));
        subscriber.callback({mask, subscriber.context});
        dispatchEvent(ORV_POLICY_CHANGED_EVENT, nullptr);
    });
    return ORV_RET_OK;
}

OrvRetType OrvPolicyConfig::compareModulesCfgBuffers(uint16_t& mask) const {
    if (mActive) mask |= changesBetween(*mBuffers[0], *mBuffers[1]);
    return ORV_RET_OK;
}

OrvRetType OrvPolicyConfig::comparePolicyPrefConfigBuffers(uint16_t& mask) const {
    compareModulesCfgBuffers(mask);
    HUX_LOGD("%s", mask & POLICY_CHANGED ? "Modules Configuration was changed"
                                         : "Modules Configuration wasn't changed");
    return ORV_RET_OK;
}

OrvRetType OrvPolicyConfig::dump() const {
    if (!mActive) {
        HUX_LOGE("OrvPolicyConfig Modules is NULL");
        return ORV_RET_ERROR;
    }
    dumpPolicy(*mActive);
    return ORV_RET_OK;
}

OrvRetType OrvPolicyConfig::configBufferDeepCopy(BrelModulesConfigType* to,
                                                 const BrelModulesConfigType* from) {
    HUX_LOGT("clone primary buffer");
    if (!to || !from) return ORV_RET_ERROR;
    const std::string icdConfigType = to->icd.IcdConfigType;
    *to = *from;
    to->icd.IcdConfigType = icdConfigType;
    return ORV_RET_OK;
}

OrvRetType OrvPolicyConfig::freePolicyPrefConfig(BrelModulesConfigType* buffer) {
    if (!buffer) return ORV_RET_OK;
    buffer->bqe.BeePollParams.clear();
    buffer->ifMgr.AuthApps.clear();
    buffer->icd.IcdApIds.clear();
    return ORV_RET_OK;
}

void OrvPolicyConfig::updateTqeAndsfCfg(BrelModulesConfigType* buffer,
                                        const BrelAndsfParams& params) {
    if (buffer) copyOperatorValues(buffer->tqe, params.TQECfg);
}

void OrvPolicyConfig::InitCfgBuffer(BrelModulesConfigType* buffer) {
    if (!buffer) return;
    buffer->bqe.BeePollParams.insert(
        {{ORV_RAT_WLAN, kDefaultWlanPoll}, {ORV_RAT_WWAN, kDefaultWwanPoll}});
}
