#include "channel/BrelTagCsrSummaryStatsInfo.h"

#include <span>

#include "base/Text.h"
#include "channel/Radio.h"

BrelTagCsrSummaryStatsInfo BrelTagCsrSummaryStatsInfo::operator-(
    const BrelTagCsrSummaryStatsInfo& previous) const {
    BrelTagCsrSummaryStatsInfo delta;
    for (size_t counter = 0; counter < RX_RATE; ++counter) {
        delta[counter] = counterDelta(counters[counter], previous[counter], UINT16_MAX);
    }
    return delta;
}

std::string BrelTagCsrSummaryStatsInfo::describe(size_t classes) const {
    const auto group = [&](Counter first) {
        std::string text;
        for (const uint32_t count : std::span(counters).subspan(first, classes)) {
            text += formatText(" %u", count);
        }
        return text;
    };
    return formatText(
        "Retry Count%s; Multiple Retry Count%s; TX Frame Count%s; Fail Count%s; ACK Fail Count %u",
        group(RETRY).c_str(), group(MULTIPLE_RETRY).c_str(), group(TX_FRAME).c_str(),
        group(FAIL).c_str(), counters[ACK_FAIL]);
}
