#include "channel/CQEOstrel.h"

#include <bit>
#include <cstring>
#include <numeric>
#include <span>

#include "base/Log.h"
#include "channel/Radio.h"

const uint8_t CQEOstrel::csrSummaryStatsFieldLengthArray[] = {16, 16, 16, 4, 4, 16, 4, 4,
                                                              4,  4,  4,  4, 4, 4,  4};
const uint8_t CQEOstrel::csrSummaryStatsFieldIndexArray[] = {1, 2,  3,  4,  5,  6,  7, 8,
                                                             9, 10, 11, 12, 13, 14, 15};

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

using Stats = BrelTagCsrSummaryStatsInfo;

constexpr size_t kSummaryBufferSize = 1024;
constexpr size_t kElementHeaderSize = 2;
constexpr uint8_t kEndType = 0;
// Holds one word, wherever it stands.
constexpr uint8_t kAckFailType = 8;

static_assert(std::endian::native == std::endian::little, "the driver's words are copied as is");

bool fitsField(uint8_t type, uint8_t length, size_t field) {
    const uint8_t expectedLength = CQEOstrel::csrSummaryStatsFieldLengthArray[field];
    if (length != expectedLength) {
        HUX_LOGE("Unexpected length %d != %d for field %zu tagCsrSummaryStatsInfo.", length,
                 expectedLength, field);
        return false;
    }
    if (type > CQEOstrel::kSummaryFields) {
        HUX_LOGE("Unexpected type %d != %d for field %zu in tagCsrSummaryStatsInfo.", type,
                 CQEOstrel::csrSummaryStatsFieldIndexArray[field], field);
        return false;
    }
    return true;
}

void logSummary(const char* stage, const Stats& stats, size_t classes) {
    HUX_LOGT("%s %s; TX Byte Count %u", stage, stats.describe(classes).c_str(),
             stats[Stats::TX_BYTE]);
}

}  // namespace

CQEOstrel::CQEOstrel(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose)
    : CQEStrategy(timer, srm, verbose,
                  std::make_unique<OrvDriverInterface>(CHIPSET_OSTREL, com, verbose)) {}

OrvRetType CQEOstrel::cqeEnable() {
    return startWithDriver(CHIPSET_OSTREL, nullptr, ORV_LOG_TRACE);
}

void CQEOstrel::setRawDataCache(void* payload) {
    HUX_LOGD(" setting ostrel raw data cache");
    mRawCache = *static_cast<const OstrelCqePayload*>(payload);
}

void* CQEOstrel::getRawDataCache() {
    return &mRawCache;
}

int CQEOstrel::doCQE() {
    if (!shouldReadDriver()) return OrvTimer::kDone;
    const std::optional<int> rssi = readRssi();
    if (const auto stats = rssi ? readSummary() : std::nullopt) {
        OstrelCqePayload payload{*rssi, *stats};
        publish(&payload);
    }
    return OrvTimer::kRepeat;
}

std::optional<int> CQEOstrel::readRssi() {
    int rssi = kNoRssi;
    if (mDriver->readRSSI(rssi, getWlanInterfaceName()) != ORV_RET_OK) {
        HUX_LOGE(" %s:%d, Error Reading RSSI", HUX_HERE);
        return std::nullopt;
    }
    if (mVerbose) HUX_LOGT("Ostrel RSSI = %d", rssi);
    return rssi;
}

std::optional<Stats> CQEOstrel::readSummary() {
    char summary[kSummaryBufferSize] = {};
    Stats stats;
    if (mDriver->readMacStats(summary, sizeof summary, getWlanInterfaceName()) != ORV_RET_OK ||
        parseMacStatsTLV(summary, &stats) != ORV_RET_OK) {
        logStatisticsFailure();
        return std::nullopt;
    }
    logSummary("Parsed", stats, Stats::kTrafficClasses);
    sumClassMacStats(stats);
    logSummary("Summed-Up", stats, 1);
    return stats;
}

OrvRetType CQEOstrel::parseMacStatsTLV(const char* summary, Stats* stats) {
    if (!summary) return ORV_RET_OK;
    if (!stats) return ORV_RET_ERROR;

    const auto* element = reinterpret_cast<const uint8_t*>(summary);
    size_t counter = 0;
    for (size_t field = 0; field < kSummaryFields && element[0] != kEndType; ++field) {
        const uint8_t type = element[0];
        const uint8_t length = element[1];
        if (!fitsField(type, length, field)) return ORV_RET_ERROR;
        // The position alone picks the counters, so no type can reach beyond its field.
        std::memcpy(&(*stats)[counter], element + kElementHeaderSize,
                    type == kAckFailType ? sizeof(uint32_t) : length);
        counter += length / sizeof(uint32_t);
        element += kElementHeaderSize + length;
    }
    return ORV_RET_OK;
}

void CQEOstrel::sumClassMacStats(Stats& stats) {
    for (const size_t first : {Stats::RETRY, Stats::MULTIPLE_RETRY, Stats::TX_FRAME, Stats::FAIL}) {
        const auto classes = std::span(stats.counters).subspan(first, Stats::kTrafficClasses);
        const uint32_t total = std::accumulate(classes.begin(), classes.end(), uint32_t{0});
        std::ranges::fill(classes, 0);
        classes.front() = total;
    }
}
