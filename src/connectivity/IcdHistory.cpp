/*
 * Keeps each access point's latest check results as a row of bits, and decides from them whether a
 * new check can be skipped. load() fills the map from the store, record() shifts a result in and
 * writes it back, and vouchesFor() reads it. An access point is vouched for by a success within
 * the short validity time, or else by an unbroken run of successes that also survives a random
 * draw.
 */
#include "connectivity/IcdHistory.h"

#include <cinttypes>
#include <cstdlib>

#include "base/Clock.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "policy/BrelModulesConfigType.h"

namespace {

constexpr LogModule kLogModule = LogModule::kConnectivity;

constexpr uint32_t kNewestSucceeded = 1;
constexpr int kFirstTmYear = 1900;
constexpr size_t kAsctimeSize = 26;

// Shifting a 32-bit value by 32 is undefined, so a count of 32 or more gets the full mask. A count
// of 3 gives 7.
uint32_t lowBits(uint8_t count) {
    return count >= std::numeric_limits<uint32_t>::digits ? UINT32_MAX : (1U << count) - 1;
}

std::string dateText(const tm& date) {
    return formatText("%02d/%02d/%04d at %02d:%02d.%02d", date.tm_mon + 1, date.tm_mday,
                      date.tm_year + kFirstTmYear, date.tm_hour, date.tm_min, date.tm_sec);
}

// The newest result must itself be a success: after a later failure lastSuccessTs remains, but bit
// 0 is clear and the time no longer counts. An age equal to the validity is already too old.
bool succeededRecently(const std::string& bssid, const BrelIcdHistoryRecord_t& record, time_t now,
                       uint32_t validity) {
    if (!(record.bits & kNewestSucceeded)) return false;
    if (const auto date = toUtc(record.lastSuccessTs)) {
        HUX_LOGD("Last good ICD outcome for bssid %s was on %s", bssid.c_str(),
                 dateText(*date).c_str());
    }
    // Negative after the clock was set back, which counts as recent.
    const int64_t age = now - record.lastSuccessTs;
    if (age >= validity) return false;
    HUX_LOGD("Last good ICD outcome diff %" PRId64 " s was within short-history timeout %u s", age,
             validity);
    return true;
}

// Even an access point that always passed is checked with this probability.
bool escapesSpotCheck(time_t now, float probability) {
    std::srand(now);
    // Lies between 0 and 1. With a probability of 0.25, a draw of 0.1 demands the check and one of
    // 0.25 skips it.
    const double draw = std::rand() / double{RAND_MAX};
    HUX_LOGD("Random selection probability %f", draw);
    if (draw < probability) return false;
    HUX_LOGD("Random selection %f is greater than ICD_High %f", draw, probability);
    return true;
}

void noteSuccess(BrelIcdHistoryRecord_t& record) {
    record.lastSuccessTs = epochSeconds();
    record.bits |= kNewestSucceeded;
    if (const auto date = toUtc(record.lastSuccessTs)) {
        char text[kAsctimeSize];
        HUX_LOGD("Updating with current time in ICD hist to %s", textOr(asctime_r(&*date, text)));
    }
}

}  // namespace

bool IcdHistory::load() {
    if (mStore.get_all_records(mRecords)) return true;
    HUX_LOGE("can't get ICD history from database");
    return false;
}

bool IcdHistory::vouchesFor(const std::string& bssid, time_t now,
                            const BrelIcdMgrConfigType& config) const {
    const auto found = mRecords.find(bssid);
    if (found == mRecords.end()) {
        HUX_LOGD("BSSID %s is not in the ICD history", bssid.c_str());
        return false;
    }
    const BrelIcdHistoryRecord_t& record = found->second;
    if (succeededRecently(bssid, record, now, config.ICD_validity_short_timer)) return true;
    return isLongTermGood(record.bits, record.count, config.ICD_Past_Size) &&
           escapesSpotCheck(now, config.ICD_High);
}

bool IcdHistory::isLongTermGood(uint32_t bits, uint32_t count, uint8_t pastSize) {
    if (pastSize > count) {
        HUX_LOGT("Long term history is insufficient (%u) for past size %d", count, pastSize);
        return false;
    }
    // With bits trimmed to the same past size, this holds just when all of them are set: for a
    // past size of 4 the mask is 15, so 15 is good and 13, with one failure, is bad.
    const bool good = lowBits(pastSize) <= bits;
    HUX_LOGT("Long term history for past size %d is %s", pastSize, good ? "good" : "bad");
    return good;
}

uint32_t IcdHistory::bitsOf(const std::string& bssid) const {
    const auto found = mRecords.find(bssid);
    return found == mRecords.end() ? 0 : found->second.bits;
}

void IcdHistory::record(const std::string& bssid, bool success, uint8_t pastSize) {
    BrelIcdHistoryRecord_t& record = mRecords[bssid];
    // Makes room at bit 0 and drops what is older than the past size. With a size of 4, 1011
    // becomes 0110, and a success then makes it 0111.
    record.bits = (record.bits << 1) & lowBits(pastSize);
    if (success) noteSuccess(record);
    // Stops at the largest value, since wrapping to 0 would make a long history look insufficient.
    record.count = saturate<uint32_t>(uint64_t{record.count} + 1);
    mStore.replace_result(bssid, record);
}

bool IcdHistory::markNewestFailed(const std::string& bssid) {
    const auto found = mRecords.find(bssid);
    if (found == mRecords.end()) {
        HUX_LOGW("BSSID %s is not in the ICD history", bssid.c_str());
        return false;
    }
    // The count and the time of the last success stay, but with bit 0 clear that time no longer
    // helps.
    found->second.bits &= ~kNewestSucceeded;
    return true;
}

void IcdHistory::dump() const {
    if (!isLogged(ORV_LOG_TRACE)) return;
    for (const auto& [bssid, record] : mRecords) {
        HUX_LOGT("BSSID %s result %u", bssid.c_str(), record.bits);
        if (const auto date = toUtc(record.lastSuccessTs)) {
            HUX_LOGT("last success was on %s", dateText(*date).c_str());
        }
    }
}
