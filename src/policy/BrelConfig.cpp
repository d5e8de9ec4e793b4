#include "policy/BrelConfig.h"

#include <sys/inotify.h>

#include "base/Text.h"
#include "platform/Device.h"
#include "policy/BrelConfigElements.h"
#include "policy/OrvPolicyConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;
constexpr const char* kLogPrefix = "BrelConfig ";

constexpr const char* kPrimaryDirectory = "/data/vendor/connectivity";
constexpr const char* kFallbackDirectory = "/vendor/etc/orv";
constexpr const char* kFileName = "BrelConfig.xml";

constexpr uint16_t kLongestPathHistory = 365;

// Indices of OrvBasePolicyConfig::AttributeTypeStr.
enum AttributeType { kPriAttribute = 1, kStandardAttribute = 2, kTypeAttribute = 5 };

std::string pathIn(const std::string& directory, const std::string& name) {
    return directory + "/" + name;
}

OrvRetType malformed() {
    HUX_LOGE("BrelConfig Incorrectly formed XML from BrelConfig");
    return ORV_RET_MALFORMED;
}

std::optional<std::string_view> requireContent(const XmlNode* node, const char* title) {
    if (const xmllib_string_s_type* content = xmlContent(node)) return xmlText(*content);
    HUX_LOGE("BrelConfig %s Element's content is missing.", title);
    return std::nullopt;
}

OrvRetType readUint16(const XmlReader& xml, const XmlNode* node, const char* title,
                      uint16_t* value) {
    const auto text = requireContent(node, title);
    if (!text) return ORV_RET_INVALID;
    xml.noteOverlong(*text, kLogPrefix);
    *value = static_cast<uint16_t>(std::atoi(std::string(*text).c_str()));
    return ORV_RET_OK;
}

bool isAttribute(const XmlAttribute& attribute, AttributeType type) {
    return std::string_view(textOr(attribute.name)).starts_with(BrelConfig::AttributeTypeStr[type]);
}

// The value may go on after the standard's name, as in "IEEE 802.11ac".
std::optional<orv_rat_type> ratOfStandard(std::string_view standard) {
    if (standard.starts_with("IEEE 802.11")) return ORV_RAT_WLAN;
    if (standard.starts_with("3GPP")) return ORV_RAT_WWAN;
    HUX_LOGE("BrelConfig RAT element standard attribute can be either IEEE 802.11 or 3GPP");
    return std::nullopt;
}

// The value may be any beginning of a RAT's name.
std::optional<orv_rat_type> ratOfType(std::string_view type) {
    const auto& names = BrelConfig::BrelRATTypeStr;
    for (size_t rat = 0; rat < names.size(); ++rat) {
        if (names[rat].starts_with(type)) return static_cast<orv_rat_type>(rat);
    }
    HUX_LOGE("Unknown RAT type %s", std::string(type).c_str());
    return std::nullopt;
}

}  // namespace

BrelConfig::BrelConfig()
    : mPrimaryDirectory(kPrimaryDirectory),
      mFileName(kFileName),
      mPrimaryPath(pathIn(kPrimaryDirectory, kFileName)),
      mFallbackPath(pathIn(kFallbackDirectory, kFileName)) {}

BrelConfig::~BrelConfig() = default;

OrvRetType BrelConfig::initialize(OrvCom* com, brel_config_modified_cb_type onModified) {
    mOnModified = onModified;
    if (!mActive) mActive.emplace();
    if (com) {
        watchPrimaryDirectory(*com);
    } else {
        HUX_LOGE("no descriptor loop: changes of %s will go unnoticed", mPrimaryPath.c_str());
    }
    return ORV_RET_OK;
}

void BrelConfig::watchPrimaryDirectory(OrvCom& com) {
    if (!mInotify) mInotify.reset(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (mInotify) {
        if (mWatchDescriptor > 0) inotify_rm_watch(mInotify.get(), mWatchDescriptor);
        const std::string directory = platform::devicePath(mPrimaryDirectory);
        mWatchDescriptor = inotify_add_watch(mInotify.get(), directory.c_str(), IN_CLOSE_WRITE);
    }
    if (mWatchDescriptor < 0) {
        HUX_LOGE("cannot watch %s: %s", mPrimaryDirectory.c_str(), errnoText().c_str());
    }
    mInotifyWatch.watch(com, mInotify.get(), BrelConfigFileModifiedCb, nullptr, COM_WATCH_INOTIFY);
}

void BrelConfig::BrelConfigFileModifiedCb(int fd, void* /*context*/) {
    HUX_TRACE();
    const auto policy = OrvPolicyConfig::getSharedInstance();
    BrelConfig& config = policy->getBrelCfg();
    config.handleInotifyEvent(fd, config.mWatchDescriptor, config.mFileName.c_str());
}

OrvRetType BrelConfig::refresh() {
    HUX_TRACE();
    OrvRetType result = sync(mPrimaryPath.c_str());
    if (result != ORV_RET_OK) {
        HUX_LOGE("BrelConfig XML parse failed OrvRetType=%d", result);
        HUX_LOGD("Trying Fallback BrelConfig XML file");
        result = sync(mFallbackPath.c_str());
    }
    if (result != ORV_RET_OK) return result;

    mActive = mWorking;
    if (mOnModified) {
        HUX_LOGD("telling OrvOemPolicy that BrelConfig has been updated");
        mOnModified();
    }
    return ORV_RET_OK;
}

OrvRetType BrelConfig::sync(const char* path) {
    mWorking = BrelConfigParamsType();

    char* text = nullptr;
    long length = 0;
    OrvRetType result = readXMLFile(path, text, length);
    const XmlBuffer buffer(text);
    if (result != ORV_RET_OK) {
        HUX_LOGE("readXMLFile for BrelConfig XML failed!");
        return result;
    }

    XmlDocument document;
    result = document.parse(kXml, text, length);
    if (result != ORV_RET_OK) return result;

    result = traverseParseTree(XMLLIB_ENCODING_UTF8, document.first());
    if (result == ORV_RET_OK) {
        HUX_LOGD("BrelConfig Traversing the parsed tree was successful");
    } else {
        HUX_LOGE("BrelConfig Traversing the parsed tree failed! retVal: %d", result);
    }
    return result;
}

OrvRetType BrelConfig::traverseParseTree(xmllib_encoding_e_type encoding, const XmlNode* first) {
    return kXml.forEachElement(
        first, kXml.name, [&](const XmlNode& element) { return readElement(encoding, element); });
}

OrvRetType BrelConfig::readElement(xmllib_encoding_e_type encoding, const XmlNode& element) {
    using Kind = BrelConfigElement::Kind;

    const unsigned type = getElementType(element.text.data, element.text.length);
    if (type == brelConfigElements().size()) {
        HUX_LOGE("BrelConfig Invalid Node Type:%s", std::string(xmlText(element.text)).c_str());
        return ORV_RET_OK;
    }
    const BrelConfigElement& row = brelConfigElements()[type];
    if (row.kind == Kind::kRat) return readRatElement(encoding, element);
    if (row.kind == Kind::kPollValue && !mCurrentRat) return malformed();
    if (row.kind == Kind::kBeeContainer) mMetBeeContainer = true;
    return row.read ? row.read(&element, mWorking, mCurrentRat)
                    : traverseParseTree(encoding, element.child);
}

OrvRetType BrelConfig::readRatElement(xmllib_encoding_e_type encoding, const XmlNode& element) {
    if (!mMetBeeContainer) return malformed();
    orv_rat_type rat = ORV_RAT_UNSET;
    OrvRetType result = readRATElementAttributes(element.attributes, rat);
    if (result != ORV_RET_OK) return result;

    BrelBeePollParametersType entry;
    BrelBeePollParametersType* const enclosing = std::exchange(mCurrentRat, &entry);
    result = traverseParseTree(encoding, element.child);
    mCurrentRat = enclosing;
    // Of two elements for one RAT, the first counts.
    if (result == ORV_RET_OK) mWorking.bqe.BeePollParams.emplace(rat, entry);
    return result;
}

unsigned BrelConfig::getElementType(const char* name, unsigned length) {
    const auto elements = brelConfigElements();
    if (!name) {
        HUX_LOGD("getElementType: BrelConfig string Arg passed is NULL");
        return elements.size();
    }
    return std::ranges::find(elements, std::string_view(name, length), &BrelConfigElement::name) -
           elements.begin();
}

OrvRetType BrelConfig::readWifiDefaultStateElementContent(const XmlNode* node, bool* on) {
    const auto text = requireContent(node, "Default State");
    if (!text) return ORV_RET_INVALID;
    // Any beginning of either word will do.
    const bool saysOn = std::string_view("ON").starts_with(*text);
    if (!saysOn && !std::string_view("OFF").starts_with(*text)) {
        HUX_LOGE(
            "BrelConfig Default State Element's content is incorrect.  Only ON or OFF are valid "
            "values.");
        return ORV_RET_INVALID;
    }
    *on = saysOn;
    return ORV_RET_OK;
}

OrvRetType BrelConfig::readPathHistoryElementContent(const XmlNode* node, uint16_t* days) {
    const OrvRetType result = readUint16(kXml, node, "Path History", days);
    if (result != ORV_RET_OK || *days <= kLongestPathHistory) return result;
    HUX_LOGE(
        "BrelConfig Path History Element's content is incorrect. Only less than 366 days is "
        "acceptable.");
    return ORV_RET_INVALID;
}

OrvRetType BrelConfig::readHysteresisTimerElementContent(const XmlNode* node, uint16_t* seconds) {
    return readUint16(kXml, node, "Hysteresis Timer", seconds);
}

OrvRetType BrelConfig::readRATElementAttributes(const XmlAttribute* first, orv_rat_type& rat) {
    for (const XmlAttribute* attribute = first; attribute; attribute = attribute->next) {
        const std::string_view value = withoutQuotes(xmlText(attribute->value));
        std::optional<orv_rat_type> named = rat;
        if (isAttribute(*attribute, kStandardAttribute)) {
            named = ratOfStandard(value);
        } else if (isAttribute(*attribute, kTypeAttribute)) {
            kXml.noteOverlong(value, kLogPrefix);
            named = ratOfType(value);
        } else if (!isAttribute(*attribute, kPriAttribute)) {
            HUX_LOGE("BrelConfig RAT element attribute %s is not supported",
                     textOr(attribute->name));
        }
        if (!named) return ORV_RET_INVALID;
        rat = *named;
    }
    return ORV_RET_OK;
}

void BrelConfig::freePolicyPrefConfig(BrelConfigParamsType* params) {
    if (params) params->bqe.BeePollParams.clear();
}

void BrelConfig::setConfigDirPathAndFileName(const std::string& directory,
                                             const std::string& name) {
    mPrimaryDirectory = directory;
    mFileName = name;
    mPrimaryPath = pathIn(directory, name);
    HUX_LOGI("BrelConfig location updated to %s", mPrimaryPath.c_str());
}

void BrelConfig::setConfigFbDirPathAndFileName(const std::string& directory,
                                               const std::string& name) {
    mFileName = name;
    mFallbackPath = pathIn(directory, name);
    HUX_LOGI("BrelConfig fall back location updated to %s", mFallbackPath.c_str());
}

const char* BrelConfig::getConfigFileAbsolutePath() const {
    return mPrimaryPath.c_str();
}

const char* BrelConfig::getConfigFbFileAbsolutePath() const {
    return mFallbackPath.c_str();
}
