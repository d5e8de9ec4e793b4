#pragma once

#include <string>

#include "OrvRecords.h"
#include "base/Export.h"
#include "policy/BrelModulesConfigType.h"
#include "profile/HuxClientConfig.h"

class LocalLogBuffer;
class OrvSrm;

// The estimators' parameters for one client on the current access point: its profile laid over the
// shared policy. An agent or the multi-link estimator owns it, parses the profile, and then updates
// it for each SSID. The engines read the four blocks in place, so it must outlive them.
class HUX_EXPORT HuxConfigParameters {
public:
    static bool VDBG;
    // The bounds of every number in a CQE element.
    static const CQEConfigElement CQE_MIN_CONFIG;
    static const CQEConfigElement CQE_MAX_CONFIG;

    // The overrides are copied. `logBuffer` may be null.
    HuxConfigParameters(OrvSrm& srm, const _CQEClientOverridesArray& overrides,
                        const std::string& operatorName, LocalLogBuffer* logBuffer,
                        std::string profileName);
    HuxConfigParameters(const HuxConfigParameters&) = delete;
    HuxConfigParameters& operator=(const HuxConfigParameters&) = delete;
    ~HuxConfigParameters();

    // Reads the profile's file. After a failure the profile read before still holds.
    bool parseProfileXML();

    // Rebuilds the blocks. One for which the profile has no element keeps its values.
    void updateAndsfConfig(const std::string& ssid);
    void updateCqeAndsfConfig(const std::string& ssid);
    void updateBqeAndsfConfig(const std::string& ssid);
    void updateTqeAndsfConfig(const std::string& ssid);
    void updateIcdAndsfConfig();

    const BrelCQEConfigType& cqe() const { return mCqe; }
    const BrelTqeConfigType& tqe() const { return mTqe; }
    const BrelBqeConfigType& bqe() const { return mBqe; }
    const BrelIcdMgrConfigType& icd() const { return mIcd; }
    const HuxClientConfig& clientConfig() const { return mClientConfig; }

    // The bitrate that the access point must reach to beat this cellular technology. Returns false,
    // and leaves `bps` alone, when the profile gives none.
    bool getBqeThreshold(const char* apId, const orv_rat_subtype& subtype, unsigned& bps) const;

    // Sections of the shared policy. Without one, `out` stays as it is.
    void getIfMgrCfgParameters(BrelInterfaceMgrConfigType& out) const;
    void getIcdConfigParameters(BrelIcdMgrConfigType& out) const;
    void getWifiCfgParameters(BrelWiFiMgrConfigType& out) const;
    void getLinkPathCfgParameters(BrelLinkPathMgrConfigType& out) const;
    void getIfSelCfgParameters(BrelInterfaceSelectionConfigType& out) const;

    void dumpCqeParams() const;
    void dumpBqeParams() const;
    void dumpTqeParams() const;

    // The steps of an update, for a caller that has an element of its own.
    void copyCqeAndsf(const CQEConfigElement& element);
    void copyBqeAndsf(const BQEConfigElement& element);
    void copyTqeAndsf(const TQEConfigElement& element);

private:
    // Null when no element applies.
    const BQEConfigElement* findBqeConfigByApid(const std::string& ssid) const;

    void applyRssiThresholds(const CQEConfigElement& element);
    void updateCqeRSSIAddThreshold(const CQEConfigElement& element, int delta);
    void updateCqeRSSIDropThreshold(const CQEConfigElement& element, int delta);
    void shiftThresholds(const RssiByBand& from, int delta, const char* side,
                         int32_t (&to)[ORV_BAND_COUNT]) const;

    OrvRetType isCQEOstrelCfgValid(BrelCQEConfigType config);
    static OrvRetType isWeightValid(float value, const char* name, float min, float max);
    void UpdateCfgFailWeight(BrelCQEConfigType previous);

    OrvSrm& mSrm;
    const std::string mProfileName;
    const _CQEClientOverridesArray mOverrides;
    const std::string mOperatorName;
    LocalLogBuffer* const mLogBuffer;
    HuxClientConfig mClientConfig;
    BrelCQEConfigType mCqe;
    BrelTqeConfigType mTqe;
    BrelBqeConfigType mBqe;
    BrelIcdMgrConfigType mIcd;
};
