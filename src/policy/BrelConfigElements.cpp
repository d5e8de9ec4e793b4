#include "policy/BrelConfigElements.h"

#include <concepts>

#include "policy/BrelConfig.h"

namespace {

using Kind = BrelConfigElement::Kind;

// A field's type says how its element is read.

// What does not fit the field loses its high bits.
template <std::unsigned_integral Field>
OrvRetType readByType(const XmlNode* node, Field* field) {
    unsigned value = 0;
    const OrvRetType result = BrelConfig::readUintElementContent(node, &value);
    if (result == ORV_RET_OK) *field = static_cast<Field>(value);
    return result;
}

OrvRetType readByType(const XmlNode* node, int32_t* field) {
    return BrelConfig::readIntElementContent(node, field);
}

OrvRetType readByType(const XmlNode* node, float* field) {
    return BrelConfig::readFloatElementContent(node, field);
}

OrvRetType readByType(const XmlNode* node, char (*field)[kPolicyUrlSize]) {
    return BrelConfig::readStringElementContent(node, *field, kPolicyUrlSize);
}

// An element is named after the field that it sets.
// clang-format off
#define VALUE_READ_BY(reader, section, field) \
    {#field, Kind::kValue, [](auto* node, auto& params, auto*) { return reader(node, &params.section.field); }}
#define VALUE(section, field) VALUE_READ_BY(readByType, section, field)
#define POLL_VALUE(field) \
    {#field, Kind::kPollValue, [](auto* node, auto&, auto* poll) { return readByType(node, &poll->field); }}
// clang-format on

OrvRetType checkVersion(const XmlNode* node, BrelConfigParamsType&, BrelBeePollParametersType*) {
    return BrelConfig::readVersionElementContent(node);
}

constexpr BrelConfigElement kElements[] = {
    {"BrelConfig"},
    {"Version", Kind::kValue, checkVersion},
    {"ModulesConfiguration"},

    {"WiFiManager"},
    VALUE_READ_BY(BrelConfig::readWifiDefaultStateElementContent, wifiMgr, DefaultState),
    {"LinkPathManager"},
    VALUE_READ_BY(BrelConfig::readPathHistoryElementContent, linkPathMgr, PathHistory),
    {"IFSelection"},
    VALUE_READ_BY(BrelConfig::readHysteresisTimerElementContent, ifSelection, HysteresisTimer),

    {"InterfaceManager"},
    VALUE(ifMgr, T_BLACKLIST_BQE),
    VALUE(ifMgr, T_BLACKLIST_ICD),
    VALUE(ifMgr, T_BLACKLIST_CQE),

    {"BQE"},
    VALUE(ifMgr, T_passiveBQE),
    {"BitrateEstimationManager", Kind::kBeeContainer},
    {"RAT", Kind::kRat},
    POLL_VALUE(PollInterval),
    POLL_VALUE(BurstDuration),
    POLL_VALUE(TopN),

    {"ActiveBQE"},
    VALUE(bqe, URI),
    VALUE(bqe, PostURI),
    VALUE(bqe, Delay),
    VALUE(bqe, Default_mbw),
    VALUE(bqe, Default_mss),
    VALUE(bqe, default_rtt),
    VALUE(bqe, cong2slow),
    VALUE(bqe, BQE_Past_Size),
    VALUE(bqe, BQE_validity_short_timer),
    VALUE(bqe, BQE_good_validity),
    VALUE(bqe, BQE_bad_validity),

    {"ICD"},
    VALUE(icd, ICD_Past_Size),
    VALUE(icd, ICD_validity_short_timer),
    VALUE(icd, ICD_Timeout),
    VALUE(icd, ICD_High),
    VALUE(icd, ICD_URI),
    VALUE(icd, ICD_HTTP_URI),

    {"TQE"},
    VALUE(tqe, SOCK_ACTIVE_THRESH),
    VALUE(tqe, TQ_THRESH),
    VALUE(tqe, TQE_COUNT_THRESH),
    VALUE(tqe, TQE_OVERALL_COUNT_THRESH),
    VALUE(tqe, alphaTQE),
    VALUE(tqe, T_BLACKLIST_TQE),
};

}  // namespace

std::span<const BrelConfigElement> brelConfigElements() {
    return kElements;
}
