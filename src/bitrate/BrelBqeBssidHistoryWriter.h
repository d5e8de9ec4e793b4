#pragma once

#include <string>

#include "base/Export.h"
#include "base/HistoryWriter.h"
#include "bitrate/BrelBqeResult.h"

// Keeps the bitrate estimator's history and load control across restarts. BrelBqeDbSqlite owns it.
class HUX_EXPORT BrelBqeBssidHistoryWriter : public HistoryWriter {
public:
    BrelBqeBssidHistoryWriter();
    explicit BrelBqeBssidHistoryWriter(std::string path);

    bool setup_bqe_server_params_table();

    // Appends to `records`.
    bool get_all_records(BrelBqeRecords& records);
    // The time is the table's key: this fails if any access point has a result of the same second.
    bool add_result(const std::string& bssid, const BrelBqeResult& result);
    bool delete_result(const std::string& bssid, const BrelBqeResult& result);
    bool update_result(const std::string& bssid, const BrelBqeResult& result, bool add);

    bool get_bqecount(unsigned* count);
    bool get_mbw(unsigned* bps);
    bool get_prob(unsigned* percent);
    bool get_quota(unsigned* quota);
    bool get_resettime(unsigned* time);

    bool set_bqecount(unsigned count);
    bool set_mbw(unsigned bps);
    bool set_prob(unsigned percent);
    bool set_quota(unsigned quota);
    bool set_resettime(unsigned time);
};

// The row handler of the store's reads: `out` is an `unsigned`.
HUX_EXPORT int brel_bqe_uint_res_cb(void* out, int columns, char** values, char** names);
