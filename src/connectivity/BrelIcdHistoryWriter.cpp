#include "connectivity/BrelIcdHistoryWriter.h"

#include "base/BrelUtils.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kConnectivity;

constexpr const char* kFileName = "icd_hist.db";

constexpr HistorySchema kSchema{
    .module = kLogModule,
    .className = "BrelIcdHistoryWriter",
    .name = "icd",
    .createHistory =
        "CREATE TABLE IF NOT EXISTS history(BSSID varchar NOT NULL,"
        "lastSuccessTs UNSIGNED INTEGER NOT NULL,count UNSIGNED INTEGER NOT NULL,"
        "bits UNSIGNED INTEGER NOT NULL);",
    .createParameters =
        "CREATE TABLE IF NOT EXISTS icd_server_params(icdcount UNSIGNED INTEGER NOT NULL,"
        "prob UNSIGNED INTEGER NOT NULL,quota UNSIGNED INTEGER NOT NULL,"
        "resettime UNSIGNED INTEGER NOT NULL);",
    .insertDefaults =
        "INSERT INTO icd_server_params(icdcount,prob,quota,resettime) VALUES(0,100,10,0);",
    .readNumber = brel_icd_hist_uint_res_cb,
};

}  // namespace

BrelIcdHistoryWriter::BrelIcdHistoryWriter()
    : BrelIcdHistoryWriter(std::string(kDirectory) + kFileName) {}

BrelIcdHistoryWriter::BrelIcdHistoryWriter(std::string path)
    : HistoryWriter(kSchema, std::move(path)) {}

bool BrelIcdHistoryWriter::setup_icd_server_params_table() {
    return setUpParameters();
}

bool BrelIcdHistoryWriter::get_all_records(BrelIcdHistory_t& history) {
    HUX_TRACE();
    const bool read = forEachResult([&](const char* bssid, const SqliteStatement& row) {
        history[bssid] = {row.unsignedAt(1), row.unsignedAt(2), row.unsignedAt(3)};
    });
    if (read) HUX_LOGD("got all records found %zu BSSIDs", history.size());
    return read;
}

bool BrelIcdHistoryWriter::add_result(const std::string& bssid,
                                      const BrelIcdHistoryRecord_t& record) {
    const auto time = static_cast<uint32_t>(record.lastSuccessTs);
    const bool added =
        write("INSERT INTO history(BSSID,lastSuccessTs,count,bits) VALUES(?1,?2,?3,?4);", bssid,
              time, record.count, record.bits);
    return reportAdded(
        added, formatText("lastSuccSec=%u , count=%u , bits=%u", time, record.count, record.bits),
        bssid);
}

bool BrelIcdHistoryWriter::replace_result(const std::string& bssid,
                                          const BrelIcdHistoryRecord_t& record) {
    return writeAtomically([&] {
        HUX_LOGD("Removing old ICD history for BSSID %s from database before inserting new data",
                 bssid.c_str());
        if (!delete_BSSID(bssid)) return false;
        HUX_LOGD("Inserting ICD history %u for BSSID %s...", record.bits, bssid.c_str());
        return add_result(bssid, record);
    });
}

bool BrelIcdHistoryWriter::get_icdcount(unsigned* count) {
    return getParameter("icdcount", count);
}

bool BrelIcdHistoryWriter::get_prob(unsigned char* percent) {
    unsigned stored = *percent;
    if (!getParameter("prob", &stored)) return false;
    *percent = static_cast<unsigned char>(stored);
    return true;
}

bool BrelIcdHistoryWriter::get_quota(unsigned* quota) {
    return getParameter("quota", quota);
}

bool BrelIcdHistoryWriter::get_resettime(unsigned* time) {
    return getParameter("resettime", time);
}

bool BrelIcdHistoryWriter::set_icdcount(unsigned count) {
    return setParameter("icdcount", count);
}

bool BrelIcdHistoryWriter::set_prob(unsigned char percent) {
    return setParameter("prob", percent);
}

bool BrelIcdHistoryWriter::set_quota(unsigned quota) {
    return setParameter("quota", quota);
}

bool BrelIcdHistoryWriter::set_resettime(long time) {
    return setParameter("resettime", static_cast<uint32_t>(time));
}

void BrelIcdHistoryWriter::dump() const {
    BrelUtils::dumpDb(handle(), kFileName, {"history", "icd_server_params"});
}

int brel_icd_hist_uint_res_cb(void* out, int columns, char** values, char** /*names*/) {
    return storeFirstColumn(out, columns, values);
}
