#pragma once

#include <array>
#include <bitset>
#include <string>

#include "base/Export.h"
#include "policy/BrelModulesConfigType.h"
#include "policy/XmlDocument.h"
#include "profile/HuxClientConfig.h"

// Finds a client's profile and reads it into a HuxClientConfig. A profile is all or nothing: the
// first bad value refuses it. The one instance lives as long as the process, on the host's thread.
//
// The operations that take a node walk it and its later siblings. Only `parse` accepts a null
// config.
class HUX_EXPORT HuxClientConfigParser {
public:
    // Indexed by element type.
    HUX_KEEP static constexpr std::array ElementTypeStr = {
        // clang-format off
        "AndsfPolicy", "Man", "Mod", "Andsf", "Version", "Name", "Ext", "HUX", "InterfaceManager",
        "BQE_Disabled", "ICD_Disabled", "BQE_Thresholds", "RadioTechnology", "Authentication",
        "MaxAuthTime", "IcdBanRetest", "AuthApps", "Appname", "ICD", "TQE", "TQE_Thresholds",
        "BBD_Disabled", "DBD_Disabled", "DGIMThresh", "DBDTputThresh", "TQETimeWindow",
        "RatioThresh", "CQE_Thresholds", "RSSIAddThreshold", "RSSIDropThreshold",
        "RSSIAveragingInterval", "RSSIMacTimerThreshold", "CQETimer", "MACHysteresisTimer",
        "MACStatsAveragingAlpha", "RMP_THR", "RMP_CNT_THR", "RX_MCS_THR", "RX_BW_THR", "TMD_THR",
        "TMD_CNT_THR", "TMR_THR", "TMR_CNT_THR", "TX_MCS_THR", "TX_BW_THR", "RMP_UBCNT_THR",
        "TMR_UBCNT_THR", "PERAM_THR", "PERAM_CNT_THR", "PERAM_UBCNT_THR", "CQE_TPUT_THR",
        "RSSIModelThreshold", "FrameCntThreshold", "ColdStartThreshold", "MACMibThreshold2a",
        "RetryMetricWeight2a", "MultiRetryMetricWeight2a", "MACMibThreshold2b",
        "RetryMetricWeight2b", "MultiRetryMetricWeight2b", "CQE", "Threshold", "apIds", "apId",
        // clang-format on
    };
    static constexpr int kUnknownElement = ElementTypeStr.size();

    enum Attribute { kProdId, kId, kType, kUnits };
    HUX_KEEP static constexpr std::array AttributeStr = {"prodId", "Id", "Type", "units"};

    static HuxClientConfigParser* getInstance();

    // Adds to `config`, which after a failure may hold a part of the profile. The profile "dynamic"
    // needs no file.
    OrvRetType parse(const std::string& profile, const std::string& operatorName,
                     bool overrideEnabled, HuxClientConfig* config);

    // As the host reported it when the instance was made.
    ChipsetClass chipsetClass() const { return mChipsetClass; }

    // On success `buffer` holds `length` bytes and a terminator, for the caller to free.
    static OrvRetType readXMLFile(const std::string& profile, const std::string& operatorName,
                                  bool overrideEnabled, char*& buffer, long& length);
    static OrvRetType readFileLength(FILE* file, long& length);
    static int peekBytesIntoXMLParser(xmllib_metainfo_s_type* source, int offset, int count,
                                      unsigned char* out);
    static int getBytesFromXMLParser(xmllib_metainfo_s_type* source, int count, char* out);

    OrvRetType traverseParseTree(const XmlNode* node, HuxClientConfig* config);

    // The readers of the threshold elements, which are in ProfileThresholds.cpp.
    static OrvRetType parseBQEThresholds(const XmlNode* node, HuxClientConfig* config,
                                         const std::string& id, bool bqeDisabled);
    static bool addBQERATThreshold(BQEConfigElement& element, const char* technology, int bps);
    static OrvRetType parseTQEThresholds(const XmlNode* node, HuxClientConfig* config,
                                         const std::string& id);
    static OrvRetType parseCQE(const XmlNode* node, HuxClientConfig* config,
                               const std::string& prodId);
    static OrvRetType parseCQEThresholds(const XmlNode* node, CQEConfigElement* element,
                                         const std::string& prodId);

    static int getElementType(const char* name, unsigned length);
    // The unquoted value of the last attribute whose name begins with `name`, or an empty text.
    static std::string getStringAttribute(const char* name, const XmlAttribute* attributes);
    static OrvRetType readStringElementContent(const XmlNode* element, char* out, unsigned size);
    static OrvRetType readIntElementContent(const XmlNode* element, int* value);
    static OrvRetType readFloatElementContent(const XmlNode* element, float* value);
    static OrvRetType readVersionElementContent(const XmlNode* element);
    static const xmllib_string_s_type* readContentOfElement(const XmlNode* element);
    static bool isStringInQuotes(const xmllib_string_s_type* text);
    static void dump_node(const XmlNode* node);

private:
    // What one parse has met so far.
    struct Progress {
        std::bitset<kUnknownElement> seen;  // by element type
        bool versionAccepted = false;       // the latest Version element was a supported one
    };

    HuxClientConfigParser();

    OrvRetType readProfile(const std::string& profile, const XmlNode* root,
                           HuxClientConfig& config);
    OrvRetType readElement(const XmlNode& element, HuxClientConfig& config, bool& bqeDisabled);
    OrvRetType readSetting(int type, const XmlNode& element, HuxClientConfig& config,
                           bool& bqeDisabled) const;
    OrvRetType readCqe(const XmlNode& element, HuxClientConfig& config) const;

    static HuxClientConfigParser* instPtr;

    const ChipsetClass mChipsetClass;
    Progress mProgress;
};
