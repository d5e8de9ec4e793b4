/*
 * Describes the tables of the bitrate estimator to the HistoryWriter base, which does the SQLite
 * work, and turns results into rows and back. One table holds a row per measurement, the other the
 * load control parameters, each in a column of its own that the getters and setters address by
 * name. Add and delete convert the time in the same way, so that a result can be found again by
 * its values.
 */
#include "bitrate/BrelBqeBssidHistoryWriter.h"

#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

// The defaults follow the column order of the INSERT: count 0, mbw 4000000, prob 0, quota 10,
// resettime 0. The column names must match those passed to getParameter and setParameter below.
constexpr HistorySchema kSchema{
    .module = kLogModule,
    .className = "BrelBqeBssidHistoryWriter",
    .name = "bqe",
    .createHistory =
        "CREATE TABLE IF NOT EXISTS history(BSSID varchar NOT NULL,bps UNSIGNED INTEGER NOT NULL,"
        "timestamp UNSIGNED INTEGER PRIMARY KEY NOT NULL);",
    .createParameters =
        "CREATE TABLE IF NOT EXISTS bqe_server_params(bqecount UNSIGNED INTEGER NOT NULL,"
        "mbw UNSIGNED INTEGER NOT NULL,prob UNSIGNED INTEGER NOT NULL,"
        "quota UNSIGNED INTEGER NOT NULL,resettime UNSIGNED INTEGER NOT NULL);",
    .insertDefaults =
        "INSERT INTO bqe_server_params(bqecount,mbw,prob,quota,resettime) "
        "VALUES(0,4000000,0,10,0);",
    .readNumber = brel_bqe_uint_res_cb,
};

// Narrows the time to 32 bits for the database. Adding and deleting must both go through here, or
// a delete would look for a different timestamp from the one written.
uint32_t storedTime(const BrelBqeResult& result) {
    return static_cast<uint32_t>(result.second);
}

std::string describe(const BrelBqeResult& result) {
    return formatText("bps=%u , timestamp=%u", result.first, storedTime(result));
}

}  // namespace

// The file name is appended as it is, so kDirectory must bring its own separator.
BrelBqeBssidHistoryWriter::BrelBqeBssidHistoryWriter()
    : BrelBqeBssidHistoryWriter(std::string(kDirectory) + "bqe_hist.db") {}

BrelBqeBssidHistoryWriter::BrelBqeBssidHistoryWriter(std::string path)
    : HistoryWriter(kSchema, std::move(path)) {}

bool BrelBqeBssidHistoryWriter::setup_bqe_server_params_table() {
    return setUpParameters();
}

// The first row of a BSSID creates its entry in `records`. Rows keep the order in which they
// arrive, and BrelBqeHistorySyncOperation trims from the front, so the oldest must come first.
// Nothing appended before a failure is taken back here.
bool BrelBqeBssidHistoryWriter::get_all_records(BrelBqeRecords& records) {
    const bool read = forEachResult([&](const char* bssid, const SqliteStatement& row) {
        records[bssid].emplace_back(row.unsignedAt(1), row.unsignedAt(2));
    });
    if (read) HUX_LOGD("got all records found %zu SSIDs", records.size());
    return read;
}

bool BrelBqeBssidHistoryWriter::add_result(const std::string& bssid, const BrelBqeResult& result) {
    const bool added = write("INSERT INTO history(BSSID,bps,timestamp) VALUES(?1,?2,?3);", bssid,
                             result.first, storedTime(result));
    return reportAdded(added, describe(result), bssid);
}

bool BrelBqeBssidHistoryWriter::delete_result(const std::string& bssid,
                                              const BrelBqeResult& result) {
    // All three values must match. As the timestamp is the primary key, at most one row can go.
    if (!write("DELETE FROM history WHERE BSSID=?1 AND bps=?2 AND timestamp=?3;", bssid,
               result.first, storedTime(result))) {
        HUX_LOGE(
            "could not delete pair(%s) belonging to BSSID=%s from history table with sql "
            "err_msg=%s",
            describe(result).c_str(), bssid.c_str(), errorMessage());
        return false;
    }
    HUX_LOGD("deleted pair(%s) belonging to BSSID=%s from history table", describe(result).c_str(),
             bssid.c_str());
    return true;
}

// No row is changed in place: `add` picks between inserting the result and deleting it.
bool BrelBqeBssidHistoryWriter::update_result(const std::string& bssid, const BrelBqeResult& result,
                                              bool add) {
    return add ? add_result(bssid, result) : delete_result(bssid, result);
}

// The string is the column name in bqe_server_params. This getter and the ones below differ only
// in that name, and false means that no value was obtained.
bool BrelBqeBssidHistoryWriter::get_bqecount(unsigned* count) {
    return getParameter("bqecount", count);
}

bool BrelBqeBssidHistoryWriter::get_mbw(unsigned* bps) {
    return getParameter("mbw", bps);
}

bool BrelBqeBssidHistoryWriter::get_prob(unsigned* percent) {
    return getParameter("prob", percent);
}

bool BrelBqeBssidHistoryWriter::get_quota(unsigned* quota) {
    return getParameter("quota", quota);
}

bool BrelBqeBssidHistoryWriter::get_resettime(unsigned* time) {
    return getParameter("resettime", time);
}

// The setters take the same column names as the getters, so renaming a column means changing the
// schema and both calls.
bool BrelBqeBssidHistoryWriter::set_bqecount(unsigned count) {
    return setParameter("bqecount", count);
}

bool BrelBqeBssidHistoryWriter::set_mbw(unsigned bps) {
    return setParameter("mbw", bps);
}

bool BrelBqeBssidHistoryWriter::set_prob(unsigned percent) {
    return setParameter("prob", percent);
}

bool BrelBqeBssidHistoryWriter::set_quota(unsigned quota) {
    return setParameter("quota", quota);
}

bool BrelBqeBssidHistoryWriter::set_resettime(unsigned time) {
    return setParameter("resettime", time);
}

// Has the shape of an sqlite3_exec callback, where a non-zero return stops the query. kSchema
// hands it to the base as `readNumber`.
int brel_bqe_uint_res_cb(void* out, int columns, char** values, char** /*names*/) {
    return storeFirstColumn(out, columns, values);
}
