/*
 * Adapts the SQLite history writer to the interface that the estimator's operations work on. The
 * object starts closed, and init has to succeed before an operator will run anything on it.
 */
#pragma once

#include "base/Export.h"
#include "bitrate/BrelBqeBssidHistoryWriter.h"
#include "bitrate/BrelBqeDbInterface.h"

// The bitrate estimator's store as the file bqe_hist.db. It belongs to BQSampling.
class HUX_EXPORT BrelBqeDbSqlite : public BrelBqeDbInterface {
public:
    // Opens the file afresh, and returns what isOpen will.
    bool init();

    // Appends to `records`, as the writer does, so pass an empty map to get the stored results
    // alone.
    bool get_all_records(BrelBqeRecords& records) override;
    bool delete_record(const std::string& bssid, const BrelBqeResult& result) override;
    bool add_record(const std::string& bssid, const BrelBqeResult& result) override;
    bool delete_BSSID(const std::string& bssid) override;

    bool set_mbw(unsigned bps) override;
    bool set_prob(unsigned percent) override;
    bool set_quota(unsigned quota) override;
    bool set_bqeCount(unsigned count) override;
    bool set_resetTime(unsigned time) override;

    bool get_mbw(unsigned* bps) override;
    bool get_prob(unsigned* percent) override;
    bool get_quota(unsigned* quota) override;
    bool get_bqeCount(unsigned* count) override;
    bool get_resetTime(unsigned* time) override;

    bool isOpen() const override;

private:
    BrelBqeBssidHistoryWriter mWriter;
    // Set by init alone. Until then BrelBqeDbOperator refuses each operation.
    bool mOpen = false;
};
