#include "base/BrelVirtualMonthOffset.h"

#include "base/Clock.h"
#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kUtilities;

}  // namespace

uint8_t BrelVirtualMonthOffset::_virtualMonthStart = kMonthOffsetUnknown;

void BrelVirtualMonthOffset::compute() {
    _virtualMonthStart = readMonthOffset(kLogModule, ORV_LOG_ERROR);
}

bool BrelVirtualMonthOffset::isValid() {
    return _virtualMonthStart != kMonthOffsetUnknown;
}

bool BrelVirtualMonthOffset::resetIfRequired(long* resetTime) {
    if (!isValid()) {
        HUX_LOGD("Virtual month offset is inavlid, computing it now");
        compute();
    }
    const time_t now = epochSeconds();
    if (now < *resetTime) {
        HUX_LOGD("Current virtual month not yet over - Current time:[%lu] < lastResetTime[%lu]",
                 now, *resetTime);
        return false;
    }
    HUX_LOGD(
        "Beginning of new virtual month for ICD and BQE, Current time:[%lu] > lastResetTime[%lu]",
        now, *resetTime);
    *resetTime = now;

    tm today{};
    if (!localtime_r(&now, &today)) {
        HUX_LOGE("Error getting localTime");
        return false;
    }
    const MonthStart next = nextMonthStart(today, _virtualMonthStart, now);
    *resetTime = next.time;
    HUX_LOGD("Next virtual month reset is on %02d/%02d, unix time:[%lu]", next.date.tm_mday,
             next.date.tm_mon, next.time);
    return true;
}
