#include "bitrate/BitrateStatus.h"

#include <utility>

namespace {

using enum BitrateStatus::Flag;

constexpr std::pair<BitrateStatus::Flag, const char*> kNames[] = {
    {STARTED, "STARTED"},
    {STARTED_PENDING, "STARTED_PENDING"},
    {FORCE_BQE, "FORCE_BQE"},
    {CANCEL_PENDING, "CANCEL_PENDING"},
    {WAITING_FOR_JRTT, "WAITING_FOR_JRTT"},
    {ACTIVE_BQE_PENDING, "ACTIVE_BQE_PENDING"},
    {WAITING_FOR_SSID, "WAITING_FOR_SSID"},
    {WAITING_FOR_ICD_PARAMS, "WAITING_FOR_ICD_PARAMS"},
    {PASSIVE_BQE_FAILED, "PASSIVE_BQE_FAILED"},
    {ACTIVE_BQE_PASSED, "BREL_BQE_STATUS_ACTIVE_BQE_PASSED"},
    {WAITING_FOR_CQE_OUTCOME, "BREL_BQE_STATUS_WAITING_FOR_CQE_OUTCOME"},
};

}  // namespace

bool BitrateStatus::take(Flag flag) {
    const bool wasSet = has(flag);
    clear(flag);
    return wasSet;
}

std::string BitrateStatus::text() const {
    std::string joined;
    for (const auto& [flag, name] : kNames) {
        if (has(flag)) joined.append(name).append("+");
    }
    return joined;
}
