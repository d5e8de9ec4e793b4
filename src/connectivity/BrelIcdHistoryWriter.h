#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/Export.h"
#include "base/HistoryWriter.h"

// How the connectivity checks of one access point went.
struct BrelIcdHistoryRecord_t {
    int64_t lastSuccessTs = 0;  // seconds since the epoch; the file keeps 32 bits
    uint32_t count = 0;         // results ever recorded
    uint32_t bits = 0;          // one for each recent result, the newest lowest; 1 is a success

    bool operator==(const BrelIcdHistoryRecord_t&) const = default;
};

// By BSSID.
using BrelIcdHistory_t = std::map<std::string, BrelIcdHistoryRecord_t>;

// Keeps the connectivity detector's history and load control across restarts. The detector owns it.
class HUX_EXPORT BrelIcdHistoryWriter : public HistoryWriter {
public:
    BrelIcdHistoryWriter();
    explicit BrelIcdHistoryWriter(std::string path);

    bool setup_icd_server_params_table();

    bool get_all_records(BrelIcdHistory_t& history);
    bool add_result(const std::string& bssid, const BrelIcdHistoryRecord_t& record);
    // Deletes and adds in one transaction, so that a failure keeps the old row.
    bool replace_result(const std::string& bssid, const BrelIcdHistoryRecord_t& record);

    bool get_icdcount(unsigned* count);
    bool get_prob(unsigned char* percent);
    bool get_quota(unsigned* quota);
    bool get_resettime(unsigned* time);

    bool set_icdcount(unsigned count);
    bool set_prob(unsigned char percent);
    bool set_quota(unsigned quota);
    bool set_resettime(long time);

    void dump() const;
};

// The row handler of the store's reads: `out` is an `unsigned`.
HUX_EXPORT int brel_icd_hist_uint_res_cb(void* out, int columns, char** values, char** names);
