// The parser's readers of BQE_Thresholds, TQE_Thresholds and CQE.

#include <set>
#include <sstream>

#include "base/Text.h"
#include "profile/ProfileXml.h"
#include "profile/ThresholdRules.h"

namespace {

using Parser = HuxClientConfigParser;

constexpr LogModule kLogModule = LogModule::kProfile;

constexpr size_t kLongestApId = 254;
constexpr size_t kLongestSwitch = 23;
constexpr size_t kLongestBandList = 31;

template <typename Rule, size_t N>
const Rule* findRule(const Rule (&rules)[N], std::string_view name) {
    const Rule* rule = std::ranges::find(rules, name, &Rule::name);
    return rule == std::end(rules) ? nullptr : rule;
}

// A comment or a text can read like the name, too.
bool isElement(const XmlNode& node, std::string_view name) {
    return (node.type == XMLLIB_NODE_ELEMENT || node.type == XMLLIB_NODE_EMPTY_ELEMENT) &&
           elementType(node) == elementType(name);
}

// Not std::toupper, whose answer depends on the host's locale.
std::string upperCase(std::string text) {
    for (char& letter : text) {
        if (letter >= 'a' && letter <= 'z') letter += 'A' - 'a';
    }
    return text;
}

std::string valueText(int32_t value) {
    return std::to_string(value);
}

std::string valueText(float value) {
    return formatText("%f", value);
}

// Reads the content of one threshold element into a field, and holds it to its rule's range.
class ValueReader {
public:
    ValueReader(const XmlNode& element, const ThresholdRule<TQEConfigElement>& rule)
        : mElement(element), mName(rule.name), mRange(rule.range), mRangeLabel("tqe " + mName) {}

    ValueReader(const XmlNode& element, const ThresholdRule<CQEConfigElement>& rule)
        : mElement(element),
          mName(rule.name),
          mRange(rule.range),
          mValueLabel("cqe " + upperCase(mName)),
          mRangeLabel(rule.rangeLabel ? std::string("cqe ") + rule.rangeLabel : mValueLabel) {}

    OrvRetType read(bool& field) const {
        char text[kLongestSwitch + 1];
        return readSwitch(mElement, text, mName.c_str(), field);
    }

    OrvRetType read(int32_t& field) const {
        const OrvRetType result = Parser::readIntElementContent(&mElement, &field);
        return result == ORV_RET_OK ? check(field) : result;
    }

    OrvRetType read(uint32_t& field) const {
        int32_t value = 0;
        const OrvRetType result = read(value);
        field = value;
        return result;
    }

    OrvRetType read(float& field) const {
        const OrvRetType result = Parser::readFloatElementContent(&mElement, &field);
        return result == ORV_RET_OK ? check(field) : result;
    }

    // A list such as "-70,-72". Every value is reported, also after a bad one.
    OrvRetType read(RssiByBand& field) const {
        char text[kLongestBandList + 1];
        OrvRetType result = kProfileXml.readString(&mElement, text);
        if (result != ORV_RET_OK) return result;

        std::istringstream pieces(text);
        size_t band = 0;
        for (std::string piece; band < field.size() && std::getline(pieces, piece, ',');) {
            if (piece.empty()) continue;
            field[band] = std::atoi(piece.c_str());
            if (!acceptBand(kBandNames[band], field[band])) result = ORV_RET_BAD_PROFILE;
            ++band;
        }
        repeatFirstBand(field, band);
        return result;
    }

private:
    template <typename Number>
    OrvRetType check(Number value) const {
        if (!mValueLabel.empty()) HUX_LOGD(" %s=%s", mValueLabel.c_str(), valueText(value).c_str());
        return acceptInRange(value, mRangeLabel) ? ORV_RET_OK : ORV_RET_BAD_PROFILE;
    }

    bool acceptBand(const char* band, int32_t dbm) const {
        HUX_LOGD("%s %s = %d", mValueLabel.c_str(), band, dbm);
        return acceptInRange(dbm, mRangeLabel + ' ' + band);
    }

    template <typename Number>
    bool acceptInRange(Number value, const std::string& label) const {
        const auto min = static_cast<Number>(mRange.min);
        const auto max = static_cast<Number>(mRange.max);
        if (value >= min && value <= max) return true;
        HUX_LOGE("%s out of range, min= %s, max= %s", label.c_str(), valueText(min).c_str(),
                 valueText(max).c_str());
        return false;
    }

    void repeatFirstBand(RssiByBand& field, size_t bandsGiven) const {
        const char* side = mName == "RSSIAddThreshold" ? "add" : "drop";
        for (size_t band = bandsGiven; band < field.size(); ++band) {
            HUX_LOGD("initializing %s %s threshold with 2.4GHZ %s threshold ", kBandNames[band],
                     side, side);
            field[band] = field[BAND_2_4_GHZ];
        }
    }

    const XmlNode& mElement;
    const std::string mName;
    const ThresholdRange mRange;
    const std::string mValueLabel;  // empty when values are not logged
    const std::string mRangeLabel;
};

template <typename Element>
void readApIds(const XmlNode& list, Element& target) {
    if (attributeOf(list, Parser::kType) != "SSID") return;
    for (const XmlNode* node = list.child; node; node = node->sibling) {
        char apId[kLongestApId + 1];
        if (isElement(*node, "apId") && kProfileXml.readString(node, apId) == ORV_RET_OK) {
            HuxClientConfig::addAPId(target, apId);
        }
    }
}

// Walks the children of a threshold element. The access points go into `target`, and every other
// element to `visit` along with its name, which is empty for an unknown one.
template <typename Element, typename Visit>
OrvRetType forEachValue(const XmlNode* first, const char* label, Element& target, Visit visit) {
    return kProfileXml.forEachElement(first, label, [&](const XmlNode& element) {
        const std::string_view name = nameIn(Parser::ElementTypeStr, elementType(element), "");
        if (name != "apIds") return visit(element, name);
        readApIds(element, target);
        return ORV_RET_OK;
    });
}

// Each rule may be used once. `given` collects those that were.
template <typename Element, size_t N>
OrvRetType readValues(const XmlNode* first, const char* label,
                      const ThresholdRule<Element> (&rules)[N], Element& target,
                      std::set<std::string_view>& given) {
    return forEachValue(first, label, target, [&](const XmlNode& element, std::string_view name) {
        const ThresholdRule<Element>* rule = findRule(rules, name);
        if (!rule) return ORV_RET_OK;
        const bool unitsMatch = !rule->units || attributeOf(element, Parser::kUnits) == rule->units;
        if (!unitsMatch || !given.insert(rule->name).second) return ORV_RET_BAD_PROFILE;
        const ValueReader reader(element, *rule);
        return std::visit([&](auto field) { return reader.read(target.*field); }, rule->field);
    });
}

OrvRetType readBitrate(const XmlNode& threshold, const char* technology, BQEConfigElement& target) {
    const bool isThreshold = isElement(threshold, "Threshold");
    if (isThreshold && attributeOf(threshold, Parser::kUnits) != "bps") {
        HUX_LOGE("Threshold units is not bps for radioTech %s", technology);
        return ORV_RET_BAD_PROFILE;
    }
    int bps = 0;
    if (!isThreshold || Parser::readIntElementContent(&threshold, &bps) != ORV_RET_OK) {
        HUX_LOGE("Fail to parse Radio Technology.");
        return ORV_RET_PARSE_ERROR;
    }
    if (Parser::addBQERATThreshold(target, technology, bps)) return ORV_RET_OK;
    HUX_LOGE("Fail to validate BQERatThreshold.");
    return ORV_RET_BAD_PROFILE;
}

OrvRetType readRadioTechnology(const XmlNode& element, BQEConfigElement& target,
                               std::set<std::string_view>& given) {
    const std::string technology = attributeOf(element, Parser::kType);
    const BitrateRule* rule = findRule(kBitrateRules, technology);
    if (!rule || !given.insert(rule->name).second) {
        HUX_LOGE("Invalid RadioTech %s", technology.c_str());
        return ORV_RET_BAD_PROFILE;
    }
    if (element.child) return readBitrate(*element.child, rule->name, target);
    HUX_LOGE("Missing Threshold Tag under RadioTechnology");
    return ORV_RET_BAD_PROFILE;
}

OrvRetType checkCqeCount(const std::string& prodId, size_t count) {
    const std::optional<ChipsetClass> chipsetClass = chipsetClassNamed(prodId);
    if (!chipsetClass) return ORV_RET_OK;
    const bool isTarsk = isTarskFamily(*chipsetClass);
    if (count == (isTarsk ? kTarskThresholdCount : kOstrelThresholdCount)) return ORV_RET_OK;
    HUX_LOGE("Missing one or more %s CQE Threshold Tag, size: %zu",
             isTarsk ? "Tarsk/Sulvo" : "Ostrel", count);
    return ORV_RET_BAD_PROFILE;
}

}  // namespace

OrvRetType HuxClientConfigParser::parseBQEThresholds(const XmlNode* node, HuxClientConfig* config,
                                                     const std::string& id, bool bqeDisabled) {
    BQEConfigElement bqe{.thresholdId = id, .BQE_Disabled = bqeDisabled};
    std::set<std::string_view> given;
    const auto readValue = [&](const XmlNode& element, std::string_view name) {
        return name == "RadioTechnology" ? readRadioTechnology(element, bqe, given) : ORV_RET_OK;
    };
    const OrvRetType result = forEachValue(node, "HuxClientConfig4", bqe, readValue);
    if (result != ORV_RET_OK) return result;
    if (given.size() < std::size(kBitrateRules)) {
        HUX_LOGE("Some of the BQE Threshold tags are missing");
        return ORV_RET_BAD_PROFILE;
    }
    HUX_LOGD(" bqe disabled %d", bqe.BQE_Disabled);
    config->addBQEElement(bqe);
    return ORV_RET_OK;
}

bool HuxClientConfigParser::addBQERATThreshold(BQEConfigElement& element, const char* technology,
                                               int bps) {
    HUX_LOGD("addBQERATThreshold radioTech=%s threshold=%d", textOr(technology, "null"), bps);
    if (!technology) {
        HUX_LOGE("addBQERATThreshold failed: %s", "null");
        return false;
    }
    const BitrateRule* rule = findRule(kBitrateRules, technology);
    if (!rule) {
        HUX_LOGE("unknown radioTech type:%s", technology);
        return false;
    }
    if (bps < 0 || bps > rule->max) {
        HUX_LOGE(" %s%s threshold %d out of range, min= 0, max= %d", rule->name, rule->suffix, bps,
                 rule->max);
        return false;
    }
    element.*rule->field = bps;
    return true;
}

OrvRetType HuxClientConfigParser::parseTQEThresholds(const XmlNode* node, HuxClientConfig* config,
                                                     const std::string& id) {
    TQEConfigElement tqe{.thresholdId = id};
    std::set<std::string_view> given;
    const OrvRetType result = readValues(node, "HuxClientConfig4", kTqeRules, tqe, given);
    if (result != ORV_RET_OK) return result;
    if (given.size() < std::size(kTqeRules)) return ORV_RET_BAD_PROFILE;
    config->addTQEElement(tqe);
    return ORV_RET_OK;
}

OrvRetType HuxClientConfigParser::parseCQE(const XmlNode* node, HuxClientConfig* config,
                                           const std::string& prodId) {
    // One for all the children, so that each also lists the access points of those before it.
    CQEConfigElement cqe{.prodId = prodId};
    return kProfileXml.forEachElement(node, "HuxClientConfig1", [&](const XmlNode& element) {
        if (elementType(element) != elementType("CQE_Thresholds")) return ORV_RET_OK;
        cqe.thresholdId = attributeOf(element, kId);
        if (parseCQEThresholds(element.child, &cqe, prodId) != ORV_RET_OK) {
            return ORV_RET_BAD_PROFILE;
        }
        config->addCQEElement(cqe);
        return ORV_RET_OK;
    });
}

OrvRetType HuxClientConfigParser::parseCQEThresholds(const XmlNode* node, CQEConfigElement* element,
                                                     const std::string& prodId) {
    std::set<std::string_view> given;
    const OrvRetType result = readValues(node, "HuxClientConfig2", kCqeRules, *element, given);
    HUX_LOGD(" at the end of parseCQEThresholds");
    return result == ORV_RET_OK ? checkCqeCount(prodId, given.size()) : result;
}
