#include "profile/HuxConfigParameters.h"

#include "OrvSrm.h"
#include "base/Log.h"
#include "base/Text.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxClientConfigParser.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

constexpr struct {
    orv_rat_subtype subtype;
    uint32_t BQEConfigElement::*threshold;
} kThresholdBySubtype[] = {
    {SUBTYPE_GPRS, &BQEConfigElement::GPRS_Threshold},
    {SUBTYPE_EDGE, &BQEConfigElement::EDGE_Threshold},
    {SUBTYPE_UMTS, &BQEConfigElement::UMTS_Threshold},
    {SUBTYPE_CDMA2000, &BQEConfigElement::CDMA2000_Threshold},
    {SUBTYPE_EVDO_0, &BQEConfigElement::EVDO_0_Threshold},
    {SUBTYPE_EVDO_A, &BQEConfigElement::EVDO_A_Threshold},
    {SUBTYPE_HSDPA, &BQEConfigElement::HSDPA_Threshold},
    {SUBTYPE_HSPA, &BQEConfigElement::HSPA_Threshold},
    {SUBTYPE_EVDO_B, &BQEConfigElement::EVDO_B_Threshold},
    {SUBTYPE_LTE, &BQEConfigElement::LTE_Threshold},
    {SUBTYPE_EHRPD, &BQEConfigElement::EHRPD_Threshold},
    {SUBTYPE_HSPAP, &BQEConfigElement::HSPAP_Threshold},
    {SUBTYPE_GSM, &BQEConfigElement::GPRS_Threshold},
    {SUBTYPE_LTE_CA, &BQEConfigElement::LTE_Threshold},
};

BrelCQEConfigType zeroCqeBlock() {
    BrelCQEConfigType block = {{}, {}, 0, 0, 0, 0, 0, CHIPSET_CLASS_OSTREL};
    block.ostrelConfigType = {};  // the member that this class selects
    return block;
}

// The first element that names the SSID, or else the first that names none.
template <typename Element>
const Element* elementFor(const std::vector<Element>& elements, const std::string& ssid) {
    const Element* fallback = nullptr;
    for (const Element& element : elements) {
        if (!ssid.empty() && std::ranges::count(element.apIds, ssid) > 0) return &element;
        if (!fallback && element.apIds.empty()) fallback = &element;
    }
    return fallback;
}

template <typename Section>
void copyShared(Section BrelConfigParamsType::*section, Section& out) {
    const BrelModulesConfigType* modules = activeModulesConfiguration();
    if (modules) out = modules->*section;
}

}  // namespace

bool HuxConfigParameters::VDBG = isVerboseLogging();

HuxConfigParameters::HuxConfigParameters(OrvSrm& srm, const _CQEClientOverridesArray& overrides,
                                         const std::string& operatorName, LocalLogBuffer* logBuffer,
                                         std::string profileName)
    : mSrm(srm),
      mProfileName(std::move(profileName)),
      mOverrides(overrides),
      mOperatorName(operatorName),
      mLogBuffer(logBuffer),
      mCqe(zeroCqeBlock()) {
    HUX_LOGI("HuxConfigParameters Ctor for profile %s.", mProfileName.c_str());
}

HuxConfigParameters::~HuxConfigParameters() = default;

bool HuxConfigParameters::parseProfileXML() {
    HuxClientConfigParser* parser = HuxClientConfigParser::getInstance();
    HUX_LOGI(" parsing andsf config file for profile %s operator is %s", mProfileName.c_str(),
             mOperatorName.c_str());
    const bool overrideEnabled = mSrm.profileOverrideEnabled;
    HUX_LOGI(" IMS profile override setting is %s ", boolText(overrideEnabled));

    HuxClientConfig parsed = mClientConfig;
    parsed.purge();
    if (parser->parse(mProfileName, mOperatorName, overrideEnabled, &parsed) != ORV_RET_OK) {
        HUX_LOGE(" failed to parse config file for profile %s", mProfileName.c_str());
        return false;
    }
    mClientConfig = std::move(parsed);
    mClientConfig.dump();
    return true;
}

void HuxConfigParameters::updateAndsfConfig(const std::string& ssid) {
    if (VDBG) HUX_LOGD("UpdateAndsfConfig for ssid %s", ssid.c_str());
    updateCqeAndsfConfig(ssid);
    updateBqeAndsfConfig(ssid);
    updateTqeAndsfConfig(ssid);
    updateIcdAndsfConfig();
}

void HuxConfigParameters::updateCqeAndsfConfig(const std::string& ssid) {
    if (const CQEConfigElement* element = elementFor(mClientConfig.cqeConfig, ssid)) {
        copyCqeAndsf(*element);
    } else {
        HUX_LOGD("cannot update Cqe for apid:%s", ssid.c_str());
    }
}

void HuxConfigParameters::updateBqeAndsfConfig(const std::string& ssid) {
    if (const BQEConfigElement* element = findBqeConfigByApid(ssid)) {
        copyBqeAndsf(*element);
    } else {
        HUX_LOGD("cannot update Bqe for apid:%s", ssid.c_str());
    }
}

void HuxConfigParameters::updateTqeAndsfConfig(const std::string& ssid) {
    if (const TQEConfigElement* element = elementFor(mClientConfig.tqeConfig, ssid)) {
        copyTqeAndsf(*element);
    } else {
        HUX_LOGD("Cannot update Tqe for apid:%s", ssid.c_str());
    }
}

void HuxConfigParameters::updateIcdAndsfConfig() {
    getIcdConfigParameters(mIcd);
    mIcd.ICD_Disabled = mClientConfig.ICD_Disabled;
}

const BQEConfigElement* HuxConfigParameters::findBqeConfigByApid(const std::string& ssid) const {
    return elementFor(mClientConfig.bqeConfig, ssid);
}

void HuxConfigParameters::copyBqeAndsf(const BQEConfigElement& element) {
    const BrelModulesConfigType* modules = activeModulesConfiguration();
    if (!modules) return;
    mBqe = modules->bqe;
    mBqe.BQE_Disabled = element.BQE_Disabled;
}

void HuxConfigParameters::copyTqeAndsf(const TQEConfigElement& element) {
    const BrelModulesConfigType* modules = activeModulesConfiguration();
    if (!modules) return;
    mTqe = modules->tqe;
    mTqe.BBD_Disabled = element.BBD_Disabled;
    mTqe.DBD_Disabled = element.DBD_Disabled;
    mTqe.DGIMThresh = static_cast<uint16_t>(element.DGIMThresh);
    mTqe.DBDTputThresh = element.DBDTputThresh;
    mTqe.TQETimeWindow = static_cast<uint16_t>(element.TQETimeWindow);
    mTqe.RatioThresh = element.RatioThresh;
}

bool HuxConfigParameters::getBqeThreshold(const char* apId, const orv_rat_subtype& subtype,
                                          unsigned& bps) const {
    const BQEConfigElement* element = findBqeConfigByApid(textOr(apId));
    if (!element) {
        HUX_LOGD("cannot find BQE config for apid:%s", textOr(apId));
        return false;
    }
    for (const auto& row : kThresholdBySubtype) {
        if (row.subtype != subtype) continue;
        bps = element->*row.threshold;
        return true;
    }
    HUX_LOGE(" no matching bqe threshold in BqeConfig.");
    return false;
}

void HuxConfigParameters::getIfMgrCfgParameters(BrelInterfaceMgrConfigType& out) const {
    copyShared(&BrelConfigParamsType::ifMgr, out);
}

void HuxConfigParameters::getIcdConfigParameters(BrelIcdMgrConfigType& out) const {
    std::string ownConfigType = out.IcdConfigType;
    copyShared(&BrelConfigParamsType::icd, out);
    out.IcdConfigType = std::move(ownConfigType);
}

void HuxConfigParameters::getWifiCfgParameters(BrelWiFiMgrConfigType& out) const {
    copyShared(&BrelConfigParamsType::wifiMgr, out);
}

void HuxConfigParameters::getLinkPathCfgParameters(BrelLinkPathMgrConfigType& out) const {
    copyShared(&BrelConfigParamsType::linkPathMgr, out);
}

void HuxConfigParameters::getIfSelCfgParameters(BrelInterfaceSelectionConfigType& out) const {
    copyShared(&BrelConfigParamsType::ifSelection, out);
}

void HuxConfigParameters::dumpBqeParams() const {
    const auto threshold = [this](orv_rat_subtype subtype) {
        unsigned bps = 0;
        getBqeThreshold(fieldText(mSrm.getWlanInfo().ssid).c_str(), subtype, bps);
        return bps;
    };
    HUX_LOGT(" BQE disabled   : %d ", mBqe.BQE_Disabled);
    HUX_LOGT(" BQE SUBTYPE_GPRS threshold   : %u ", threshold(SUBTYPE_GPRS));
    HUX_LOGT(" BQE SUBTYPE_EDGE threshold   : %u ", threshold(SUBTYPE_EDGE));
}

void HuxConfigParameters::dumpTqeParams() const {
    HUX_LOGT(" TQE BBD disabled  : %s", boolText(mTqe.BBD_Disabled));
    HUX_LOGT(" TQE DBD disabled  : %s", boolText(mTqe.DBD_Disabled));
    HUX_LOGT(" TQE DGIM Threshold: %d", mTqe.DGIMThresh);
}
