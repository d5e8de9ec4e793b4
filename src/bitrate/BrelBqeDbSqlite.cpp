/*
 * Implements the store interface by forwarding to a BrelBqeBssidHistoryWriter, whose method names
 * differ slightly. The only state added is whether the last init succeeded. The forwarding methods
 * don't check it; BrelBqeDbOperator asks isOpen before it runs an operation, so init must come
 * first.
 */
#include "bitrate/BrelBqeDbSqlite.h"

bool BrelBqeDbSqlite::init() {
    // Closing comes first so that init can be repeated. If closing fails, open is not tried and
    // the store counts as not open.
    mOpen = mWriter.close_db() && mWriter.open();
    return mOpen;
}

bool BrelBqeDbSqlite::get_all_records(BrelBqeRecords& records) {
    return mWriter.get_all_records(records);
}

bool BrelBqeDbSqlite::delete_record(const std::string& bssid, const BrelBqeResult& result) {
    return mWriter.delete_result(bssid, result);
}

bool BrelBqeDbSqlite::add_record(const std::string& bssid, const BrelBqeResult& result) {
    return mWriter.add_result(bssid, result);
}

bool BrelBqeDbSqlite::delete_BSSID(const std::string& bssid) {
    return mWriter.delete_BSSID(bssid);
}

bool BrelBqeDbSqlite::set_mbw(unsigned bps) {
    return mWriter.set_mbw(bps);
}

bool BrelBqeDbSqlite::set_prob(unsigned percent) {
    return mWriter.set_prob(percent);
}

bool BrelBqeDbSqlite::set_quota(unsigned quota) {
    return mWriter.set_quota(quota);
}

bool BrelBqeDbSqlite::set_bqeCount(unsigned count) {
    return mWriter.set_bqecount(count);
}

bool BrelBqeDbSqlite::set_resetTime(unsigned time) {
    return mWriter.set_resettime(time);
}

bool BrelBqeDbSqlite::get_mbw(unsigned* bps) {
    return mWriter.get_mbw(bps);
}

bool BrelBqeDbSqlite::get_prob(unsigned* percent) {
    return mWriter.get_prob(percent);
}

bool BrelBqeDbSqlite::get_quota(unsigned* quota) {
    return mWriter.get_quota(quota);
}

bool BrelBqeDbSqlite::get_bqeCount(unsigned* count) {
    return mWriter.get_bqecount(count);
}

bool BrelBqeDbSqlite::get_resetTime(unsigned* time) {
    return mWriter.get_resettime(time);
}

bool BrelBqeDbSqlite::isOpen() const {
    // Tells how the last init went; later failures of single calls don't change it.
    return mOpen;
}
