#pragma once

#include "base/Export.h"
#include "bitrate/BrelBqeBssidHistoryWriter.h"
#include "bitrate/BrelBqeDbInterface.h"

// The bitrate estimator's store as the file bqe_hist.db. It belongs to BQSampling.
class HUX_EXPORT BrelBqeDbSqlite : public BrelBqeDbInterface {
public:
    // Opens the file, and returns what isOpen will.
    bool init();

    bool get_all_records(BrelBqeRecords& records) override;
    bool delete_record(const std::string& bssid, const BrelBqeResult& result) override;
    bool add_record(const std::string& bssid, const BrelBqeResult& result) override;
    bool delete_BSSID(const std::string& bssid) override { return mWriter.delete_BSSID(bssid); }

    bool set_mbw(unsigned bps) override { return mWriter.set_mbw(bps); }
    bool set_prob(unsigned percent) override { return mWriter.set_prob(percent); }
    bool set_quota(unsigned quota) override { return mWriter.set_quota(quota); }
    bool set_bqeCount(unsigned count) override { return mWriter.set_bqecount(count); }
    bool set_resetTime(unsigned time) override { return mWriter.set_resettime(time); }

    bool get_mbw(unsigned* bps) override { return mWriter.get_mbw(bps); }
    bool get_prob(unsigned* percent) override { return mWriter.get_prob(percent); }
    bool get_quota(unsigned* quota) override { return mWriter.get_quota(quota); }
    bool get_bqeCount(unsigned* count) override { return mWriter.get_bqecount(count); }
    bool get_resetTime(unsigned* time) override { return mWriter.get_resettime(time); }

    bool isOpen() const override { return mOpen; }

private:
    BrelBqeBssidHistoryWriter mWriter;
    bool mOpen = false;
};
