#pragma once

#include <optional>

#include "channel/BrelTagCsrSummaryStatsInfo.h"
#include "channel/CQEStrategy.h"

// The sampler for Ostrel chipsets: it reads the RSSI and a summary of the MAC counters from the
// driver, and a sample is an OstrelCqePayload.
class HUX_EXPORT CQEOstrel : public CQEStrategy {
public:
    static constexpr size_t kSummaryFields = 15;
    // The length in bytes and the type of each element of a summary, by position.
    static const uint8_t csrSummaryStatsFieldLengthArray[kSummaryFields];
    static const uint8_t csrSummaryStatsFieldIndexArray[kSummaryFields];

    CQEOstrel(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose);

    OrvRetType cqeEnable() override;
    void setRawDataCache(void* payload) override;
    void* getRawDataCache() override;
    int doCQE() override;

    // `summary` is a run of elements {type, length, value} that a type of 0 may end early. No more
    // is read than a whole summary takes, and counters that it lacks stay as they are.
    static OrvRetType parseMacStatsTLV(const char* summary, BrelTagCsrSummaryStatsInfo* stats);
    // Moves each group's total into its first traffic class.
    static void sumClassMacStats(BrelTagCsrSummaryStatsInfo& stats);

private:
    std::optional<int> readRssi();
    std::optional<BrelTagCsrSummaryStatsInfo> readSummary();

    OstrelCqePayload mRawCache;
};
