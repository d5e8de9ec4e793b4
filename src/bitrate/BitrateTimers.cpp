#include "bitrate/BitrateTimers.h"

#include "base/Log.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

constexpr const char* kRoleNames[] = {
    "BQE start",   "ICD result timeout", "crowd sourcing", "passive failure", "active start",
    "Sampling CB", "BQE expired",        "JRTT",           "BQE evaluation",  "BQE report",
};

}  // namespace

void BitrateTimers::cancelAll() {
    for (auto& [role, timer] : mTimers) {
        if (timer.isArmed()) HUX_LOGD("Removing client %s timer", nameIn(kRoleNames, role));
        timer.cancel();
    }
}
