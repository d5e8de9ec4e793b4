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

    bool setup_bqe_server_params_table() { return setUpParameters(); }

    // Appends to `records`.
    bool get_all_records(BrelBqeRecords& records);
    // The time is the table's key: this fails if any access point has a result of the same second.
    bool add_result(const std::string& bssid, const BrelBqeResult& result);
    bool delete_result(const std::string& bssid, const BrelBqeResult& result);
    bool update_result(const std::string& bssid, const BrelBqeResult& result, bool add);

    bool get_bqecount(unsigned* count) { return getParameter("bqecount", count); }
    bool get_mbw(unsigned* bps) { return getParameter("mbw", bps); }
    bool get_prob(unsigned* percent) { return getParameter("prob", percent); }
    bool get_quota(unsigned* quota) { return getParameter("quota", quota); }
    bool get_resettime(unsigned* time) { return getParameter("resettime", time); }

    bool set_bqecount(unsigned count) { return setParameter("bqecount", count); }
    bool set_mbw(unsigned bps) { return setParameter("mbw", bps); }
    bool set_prob(unsigned percent) { return setParameter("prob", percent); }
    bool set_quota(unsigned quota) { return setParameter("quota", quota); }
    bool set_resettime(unsigned time) { return setParameter("resettime", time); }
};

// The row handler of the store's reads: `out` is an `unsigned`.
HUX_EXPORT int brel_bqe_uint_res_cb(void* out, int columns, char** values, char** names);
