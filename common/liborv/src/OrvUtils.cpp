#include "OrvUtils.h"

#include "OrvConfigs.h"
#include "StandInHost.h"

using standin::Host;

namespace {

template <typename Value>
struct Named {
    Value value;
    const char* name;
};

constexpr Named<MessageId> kMessages[] = {
    {NOTIFY_ACCESS_POINT_STATE, "NOTIFY_ACCESS_POINT_STATE"},
    {REQUEST_START_ACTIVE_PROBE, "REQUEST_START_ACTIVE_PROBE"},
    {REQUEST_PREFER_NETWORK, "REQUEST_PREFER_NETWORK"},
    {REQUEST_CONNECTIVITY_CHECK, "REQUEST_CONNECTIVITY_CHECK"},
    {REQUEST_STOP_ACTIVE_PROBE, "REQUEST_STOP_ACTIVE_PROBE"},
    {REQUEST_POST_FINDINGS, "REQUEST_POST_FINDINGS"},
    {NOTIFY_ANDSF_APPLIED, "NOTIFY_ANDSF_APPLIED"},
};

constexpr Named<orv_rat_type> kRats[] = {
    {ORV_RAT_WWAN, "WWAN"}, {ORV_RAT_WLAN, "WLAN"},   {ORV_RAT_ANY, "ANY"},
    {ORV_RAT_NONE, "NONE"}, {ORV_RAT_OTHER, "OTHER"},
};

constexpr Named<orv_rat_subtype> kSubtypes[] = {
    {SUBTYPE_GPRS, "GPRS"},         {SUBTYPE_EDGE, "EDGE"},     {SUBTYPE_UMTS, "UMTS"},
    {SUBTYPE_CDMA2000, "CDMA2000"}, {SUBTYPE_EVDO_0, "EVDO_0"}, {SUBTYPE_EVDO_A, "EVDO_A"},
    {SUBTYPE_HSDPA, "HSDPA"},       {SUBTYPE_HSPA, "HSPA"},     {SUBTYPE_EVDO_B, "EVDO_B"},
    {SUBTYPE_LTE, "LTE"},           {SUBTYPE_EHRPD, "EHRPD"},   {SUBTYPE_HSPAP, "HSPAP"},
    {SUBTYPE_GSM, "GSM"},           {SUBTYPE_LTE_CA, "LTE_CA"},
};

template <typename Value, size_t N>
const char* nameOf(const Named<Value> (&names)[N], Value value) {
    const auto* found = std::ranges::find(names, value, &Named<Value>::value);
    return found == std::end(names) ? "UNKNOWN" : found->name;
}

}  // namespace

chipsetType_t OrvUtils::getWlanChipsetType() {
    return Host::current().resources.chipset;
}

const char* OrvUtils::getOrvMsgStr(MessageId id) {
    return nameOf(kMessages, id);
}

const char* OrvUtils::getOrvRatStr(orv_rat_type rat) {
    return nameOf(kRats, rat);
}

const char* OrvUtils::getOrvRatSubTypeStr(orv_rat_subtype subtype) {
    return nameOf(kSubtypes, subtype);
}

OrvConfigs* OrvConfigs::getInstance() {
    static OrvConfigs instance;
    return Host::find() ? &instance : nullptr;
}

OrvRetType OrvConfigs::getConfigValue(OrvConfigPropertyStruct& property) const {
    const auto& oem = Host::current().resources.chipsetOem;
    if (property.id != kWlanChipsetOem || !oem) return ORV_RET_ERROR;
    standin::setField(property.value, *oem);
    return ORV_RET_OK;
}
