#pragma once

#include <algorithm>
#include <optional>

#include "profile/HuxClientConfigParser.h"

// What the tree walk and the threshold readers share.

inline constexpr XmlReader kProfileXml = {
    .module = LogModule::kProfile,
    .name = "HuxClientConfigParser",
    .readFailureText = "Error reading file with error = ",
    .logsFileLengths = true,
};

constexpr int elementType(std::string_view name) {
    const auto& names = HuxClientConfigParser::ElementTypeStr;
    return std::find(names.begin(), names.end(), name) - names.begin();
}

inline int elementType(const XmlNode& element) {
    return HuxClientConfigParser::getElementType(element.text.data, element.text.length);
}

inline std::string attributeOf(const XmlNode& element, HuxClientConfigParser::Attribute which) {
    return HuxClientConfigParser::getStringAttribute(HuxClientConfigParser::AttributeStr[which],
                                                     element.attributes);
}

// The class that a CQE element's prodId names.
inline std::optional<ChipsetClass> chipsetClassNamed(std::string_view prodId) {
    if (prodId == "Ostrel") return CHIPSET_CLASS_OSTREL;
    if (prodId == "Tarsk") return CHIPSET_CLASS_TARSK;
    if (prodId == "Sulvo") return CHIPSET_CLASS_SULVO;
    if (prodId == "Pelgor") return CHIPSET_CLASS_PELGOR;
    return std::nullopt;
}

// Reads "true" or "false". Any other text that fits `buffer` is logged as a value of `label`.
inline OrvRetType readSwitch(const XmlNode& element, std::span<char> buffer, const char* label,
                             bool& value) {
    const OrvRetType result = kProfileXml.readString(&element, buffer);
    if (result != ORV_RET_OK) return result;
    const std::string_view text = buffer.data();
    if (text != "true" && text != "false") {
        HUX_LOG_AS(kProfileXml.module, ORV_LOG_ERROR, "unexpected %s value %s", label,
                   buffer.data());
        return ORV_RET_BAD_PROFILE;
    }
    value = text == "true";
    return ORV_RET_OK;
}
