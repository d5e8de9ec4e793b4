#include "profile/HuxClientConfigParser.h"

#include <cerrno>
#include <climits>
#include <utility>

#include "OrvUtils.h"
#include "base/Text.h"
#include "profile/ProfileLocation.h"
#include "profile/ProfileXml.h"

namespace {

constexpr LogModule kLogModule = LogModule::kProfile;

constexpr const char* kSupportedVersion = "5.2";
constexpr const char* kDynamicProfile = "dynamic";
constexpr size_t kLongestName = 63;
constexpr size_t kLongestAttributeValue = 255;

constexpr int kContainers[] = {
    elementType("AndsfPolicy"),      elementType("Andsf"), elementType("Ext"), elementType("HUX"),
    elementType("InterfaceManager"), elementType("TQE"),
};

constexpr int kRequiredElements[] = {
    elementType("Version"),        elementType("BQE_Disabled"), elementType("ICD_Disabled"),
    elementType("BQE_Thresholds"), elementType("CQE"),          elementType("TQE"),
    elementType("TQE_Thresholds"),
};

// For a client that brings its RSSI thresholds as overrides.
CQEConfigElement dynamicCqeElement() {
    return {.RSSIAveragingInterval = 5, .CQETimer = 2};
}

bool hasOverlongAttribute(const XmlNode* node) {
    for (; node; node = node->sibling) {
        for (const XmlAttribute* each = node->attributes; each; each = each->next) {
            if (withoutQuotes(xmlText(each->value)).size() <= kLongestAttributeValue) continue;
            HUX_LOGE("attribute %s is longer than %zu characters", textOr(each->name),
                     kLongestAttributeValue);
            return true;
        }
        if (hasOverlongAttribute(node->child)) return true;
    }
    return false;
}

OrvRetType readName(const XmlNode& element, HuxClientConfig& config) {
    char name[kLongestName + 1];
    const OrvRetType result = kProfileXml.readString(&element, name);
    if (result == ORV_RET_OK) config.setProfileName(name);
    return result;
}

}  // namespace

HuxClientConfigParser* HuxClientConfigParser::instPtr = nullptr;

HuxClientConfigParser::HuxClientConfigParser()
    : mChipsetClass(chipsetClassOf(OrvUtils::getWlanChipsetType())) {}

HuxClientConfigParser* HuxClientConfigParser::getInstance() {
    // With nothing to destroy, it is still there for the host's own static destructors.
    static_assert(std::is_trivially_destructible_v<HuxClientConfigParser>);
    if (!instPtr) {
        static HuxClientConfigParser instance;
        instPtr = &instance;
    }
    return instPtr;
}

OrvRetType HuxClientConfigParser::parse(const std::string& profile, const std::string& operatorName,
                                        bool overrideEnabled, HuxClientConfig* config) {
    HUX_LOGD(" enter HuxClientConfigParser::parse");
    if (!config) {
        HUX_LOGE("HuxClientConfig pointer is null!");
        return ORV_RET_ERROR;
    }

    char* text = nullptr;
    long length = 0;
    const OrvRetType read = readXMLFile(profile, operatorName, overrideEnabled, text, length);
    const XmlBuffer owner(text);
    if (read != ORV_RET_OK && profile == kDynamicProfile) {
        config->addCQEElement(dynamicCqeElement());
        return ORV_RET_OK;
    }
    if (read != ORV_RET_OK) {
        HUX_LOGE("readXMLFile for HuxClientConfigParser XML failed!");
        return read;
    }

    XmlDocument document;
    const OrvRetType parsed = document.parse(kProfileXml, text, length);
    // The first node is taken for the XML declaration.
    return parsed == ORV_RET_OK ? readProfile(profile, document.first()->sibling, *config) : parsed;
}

OrvRetType HuxClientConfigParser::readProfile(const std::string& profile, const XmlNode* root,
                                              HuxClientConfig& config) {
    mProgress = {};
    const OrvRetType result =
        hasOverlongAttribute(root) ? ORV_RET_BAD_PROFILE : traverseParseTree(root, &config);
    const Progress progress = std::exchange(mProgress, {});
    if (result != ORV_RET_OK) {
        HUX_LOGE("parsed %s XML tree failed! retVal: %d", profile.c_str(), result);
        return result;
    }
    if (!std::ranges::all_of(kRequiredElements, [&](int type) { return progress.seen[type]; })) {
        HUX_LOGE("One or more missing Andsf Tags for profile %s", profile.c_str());
        return ORV_RET_BAD_PROFILE;
    }
    HUX_LOGD("parsed %s XML tree successfully", profile.c_str());
    return ORV_RET_OK;
}

OrvRetType HuxClientConfigParser::traverseParseTree(const XmlNode* node, HuxClientConfig* config) {
    HUX_LOGD(" enter traverseParseTree");
    // The switch holds only for the thresholds that follow it under the same parent.
    bool bqeDisabled = true;
    return kProfileXml.forEachElement(node, "HuxClientConfig3", [&](const XmlNode& element) {
        return readElement(element, *config, bqeDisabled);
    });
}

OrvRetType HuxClientConfigParser::readElement(const XmlNode& element, HuxClientConfig& config,
                                              bool& bqeDisabled) {
    const int type = elementType(element);
    if (std::ranges::count(kContainers, type) > 0) {
        // Any container will do: profiles need not have one that is called TQE.
        mProgress.seen.set(elementType("TQE"));
        return element.child ? traverseParseTree(element.child, &config) : ORV_RET_BAD_PROFILE;
    }
    if (type == elementType("Version")) {
        mProgress.versionAccepted = readVersionElementContent(&element) == ORV_RET_OK;
    }
    if (!mProgress.versionAccepted || type == kUnknownElement) return ORV_RET_OK;
    mProgress.seen.set(type);
    return readSetting(type, element, config, bqeDisabled);
}

OrvRetType HuxClientConfigParser::readSetting(int type, const XmlNode& element,
                                              HuxClientConfig& config, bool& bqeDisabled) const {
    char switchText[sizeof "false"];
    switch (type) {
        case elementType("Name"):
            return readName(element, config);
        case elementType("BQE_Disabled"):
            return readSwitch(element, switchText, "BQE_DISABLED", bqeDisabled);
        case elementType("ICD_Disabled"):
            return readSwitch(element, switchText, "ICD_DISABLED", config.ICD_Disabled);
        case elementType("BQE_Thresholds"):
            return parseBQEThresholds(element.child, &config, attributeOf(element, kId),
                                      bqeDisabled);
        case elementType("TQE_Thresholds"):
            return parseTQEThresholds(element.child, &config, attributeOf(element, kId));
        case elementType("CQE"):
            return readCqe(element, config);
        default:
            return ORV_RET_OK;
    }
}

OrvRetType HuxClientConfigParser::readCqe(const XmlNode& element, HuxClientConfig& config) const {
    const std::string prodId = attributeOf(element, kProdId);
    const std::optional<ChipsetClass> named = chipsetClassNamed(prodId);
    if (!named) {
        HUX_LOGE("Invalid Node name for CQE ProdId or an Invalid ProdId");
        return ORV_RET_BAD_PROFILE;
    }
    return named == mChipsetClass ? parseCQE(element.child, &config, prodId) : ORV_RET_OK;
}

OrvRetType HuxClientConfigParser::readXMLFile(const std::string& profile,
                                              const std::string& operatorName, bool overrideEnabled,
                                              char*& buffer, long& length) {
    buffer = nullptr;
    length = 0;
    const std::optional<std::string> path = locateProfile(profile, operatorName, overrideEnabled);
    return path ? kProfileXml.readFile(path->c_str(), buffer, length) : ORV_RET_INVALID;
}

OrvRetType HuxClientConfigParser::readFileLength(FILE* file, long& length) {
    return kProfileXml.readFileLength(file, length);
}

int HuxClientConfigParser::peekBytesIntoXMLParser(xmllib_metainfo_s_type* source, int offset,
                                                  int count, unsigned char* out) {
    return XmlCursor::peekBytes(source, offset, count, out);
}

int HuxClientConfigParser::getBytesFromXMLParser(xmllib_metainfo_s_type* source, int count,
                                                 char* out) {
    return XmlCursor::getBytes(source, count, out);
}

int HuxClientConfigParser::getElementType(const char* name, unsigned length) {
    if (name) return elementType(std::string_view(name, length));
    HUX_LOGD("getElementType: BrelConfig string Arg passed is NULL");
    return kUnknownElement;
}

std::string HuxClientConfigParser::getStringAttribute(const char* name,
                                                      const XmlAttribute* attributes) {
    std::string_view value;
    for (const XmlAttribute* each = attributes; name && each; each = each->next) {
        if (std::string_view(textOr(each->name)).starts_with(name)) value = xmlText(each->value);
    }
    return std::string(withoutQuotes(value));
}

OrvRetType HuxClientConfigParser::readStringElementContent(const XmlNode* element, char* out,
                                                           unsigned size) {
    return kProfileXml.readString(element, {out, size});
}

OrvRetType HuxClientConfigParser::readIntElementContent(const XmlNode* element, int* value) {
    const std::optional<std::string> text = kProfileXml.numberText(element);
    if (!text) return ORV_RET_INVALID;
    errno = 0;
    char* rest = nullptr;
    const long number = std::strtol(text->c_str(), &rest, kDecimal);
    if (*rest != '\0' || number <= INT_MIN || number >= INT_MAX) {
        HUX_LOGE(
            "Either a overflow/underflow, float or alphanumeric value, errno = %d %s, err = %s",
            errno, errnoText().c_str(), rest);
        return ORV_RET_INVALID;
    }
    *value = static_cast<int>(number);
    return ORV_RET_OK;
}

OrvRetType HuxClientConfigParser::readFloatElementContent(const XmlNode* element, float* value) {
    const std::optional<std::string> text = kProfileXml.numberText(element);
    if (!text) return ORV_RET_INVALID;
    errno = 0;
    char* rest = nullptr;
    *value = std::strtof(text->c_str(), &rest);
    if (!kProfileXml.acceptFloat(element, *value)) return ORV_RET_INVALID;
    if (*rest == '\0') return ORV_RET_OK;
    HUX_LOGE("Alphanumeric value instead of float.. ");
    return ORV_RET_INVALID;
}

OrvRetType HuxClientConfigParser::readVersionElementContent(const XmlNode* element) {
    const xmllib_string_s_type* content = xmlContent(element);
    if (content && xmlText(*content) == kSupportedVersion) return ORV_RET_OK;
    HUX_LOGE("Either no version specified or version is incorrect.Only Version %s is supported",
             kSupportedVersion);
    return ORV_RET_INVALID;
}

const xmllib_string_s_type* HuxClientConfigParser::readContentOfElement(const XmlNode* element) {
    return xmlContent(element);
}

bool HuxClientConfigParser::isStringInQuotes(const xmllib_string_s_type* text) {
    return text && isQuoted(xmlText(*text));
}

void HuxClientConfigParser::dump_node(const XmlNode* node) {
    kProfileXml.dumpNode(node);
}
