#include "bitrate/BrelBqeDbSqlite.h"

bool BrelBqeDbSqlite::init() {
    mOpen = mWriter.open();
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
