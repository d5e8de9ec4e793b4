#include "base/HistoryWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/Text.h"
#include "platform/Device.h"

// Both log under the module of the store in hand, and are the result of the step that they report.
#define SUCCEED(...) (HUX_LOG_AS(mSchema.module, ORV_LOG_DEBUG, __VA_ARGS__), true)
#define FAIL(...) (HUX_LOG_AS(mSchema.module, ORV_LOG_ERROR, __VA_ARGS__), false)

namespace {

constexpr const char* kBegin = "BEGIN TRANSACTION";
constexpr const char* kEnd = "END TRANSACTION";

}  // namespace

HistoryWriter::HistoryWriter(const HistorySchema& schema, std::string path)
    : mSchema(schema),
      mPath(std::move(path)),
      mParameterTable(std::string(schema.name) + "_server_params") {}

HistoryWriter::~HistoryWriter() {
    close_db();
}

bool HistoryWriter::open() {
    mOpenFailed = !openAndSetUp();
    return !mOpenFailed;
}

bool HistoryWriter::openAndSetUp() {
    if (!open_db()) return FAIL("can't open sqlite3 db to store %s history", mSchema.name);
    if (!isIntact() || !exec_no_query_no_retry(mSchema.createHistory)) {
        return FAIL("can't setup %s history table properly", mSchema.name);
    }
    if (!setUpParameters()) return FAIL("can't setup %s table properly", mParameterTable.c_str());
    if (!exec_no_query_no_retry("PRAGMA synchronous=OFF;")) {
        return FAIL("can't set database access mode to asynchronous");
    }
    return SUCCEED("history writer initialized properly");
}

bool HistoryWriter::open_db() {
    if (mDb) {
        HUX_LOG_AS(mSchema.module, ORV_LOG_WARNING,
                   "trying to open a database connection but there is already one opened");
        return false;
    }
    sqlite3* opened = nullptr;
    const int code = sqlite3_open(platform::devicePath(mPath).c_str(), &opened);
    SqliteDatabase db(opened);
    if (code != SQLITE_OK || !db) {
        return FAIL(
            "unable to open database at this path=\"%s\" with sql err_msg=%s sql ret code=%d",
            mPath.c_str(), sqlite3_errmsg(db.get()), code);
    }
    mDb = std::move(db);
    return SUCCEED("db=%s has been opened succesfully", mPath.c_str());
}

bool HistoryWriter::close_db() {
    mOpenFailed = false;
    if (!mDb) return true;
    sqlite3* db = mDb.release();
    if (const int code = sqlite3_close(db); code != SQLITE_OK) {
        mDb.reset(db);
        return FAIL("unable to close database=%s with sql err_msg=%s sql ret code=%d",
                    mPath.c_str(), errorMessage(), code);
    }
    return SUCCEED("db=%s has been closed successfully", mPath.c_str());
}

// SQLite notices damage only on the pages that a statement touches, and would write to the others.
bool HistoryWriter::isIntact() {
    const std::string sql = "PRAGMA quick_check(1);";
    SqliteStatement check(mDb.get(), sql);
    if (!check) return failStatement("prepare", sql, check.prepareResult());
    if (const int code = check.step(); code != SQLITE_ROW) {
        return failStatement("execute", sql, code);
    }
    const std::string finding = textOr(check.textAt(0));
    return finding == "ok" || FAIL("db=%s is damaged: %s", mPath.c_str(), finding.c_str());
}

bool HistoryWriter::setUpParameters() {
    const char* table = mParameterTable.c_str();
    const std::string sql = formatText(
        "SELECT CASE WHEN tbl_name ='%s' THEN 1 ELSE 0 END FROM sqlite_master "
        "WHERE tbl_name = '%s' AND type = 'table';",
        table, table);
    unsigned exists = 0;
    if (readNumber(sql, &exists) != SQLITE_OK) return FAIL("can't check if %s table exists", table);
    // A table without its row would swallow every update, so neither is ever there alone.
    return exists == 1 || transact([this] { return createParameters(); });
}

bool HistoryWriter::createParameters() {
    const char* table = mParameterTable.c_str();
    if (!exec_no_query_no_retry(mSchema.createParameters)) {
        return FAIL("can't create %s table properly", table);
    }
    return exec_no_query_no_retry(mSchema.insertDefaults) ||
           FAIL("can't insert default values into %s table", table);
}

bool HistoryWriter::reopenIfNeeded() {
    // On a new connection the rest of a transaction would be written without its beginning.
    if (isInTransaction()) return true;
    if (!mOpenFailed && !isConnectionStale()) return true;
    return close_db() && open();
}

bool HistoryWriter::isConnectionStale() const {
    if (!mDb) return false;
    const std::string file = platform::devicePath(mPath);
    if (access(file.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        HUX_LOG_AS(mSchema.module, ORV_LOG_ERROR,
                   "exec_no_query: database file %s is missing, errno=%d (%s)", mPath.c_str(),
                   error, errorText(error).c_str());
        return true;
    }
    // The file is fine now, but it is another than the one opened, or was unwritable then.
    int replaced = 0;
    sqlite3_file_control(mDb.get(), "main", SQLITE_FCNTL_HAS_MOVED, &replaced);
    return replaced != 0 || sqlite3_db_readonly(mDb.get(), "main") == 1;
}

bool HistoryWriter::exec_no_query(const std::string& sql) {
    return write(sql);
}

bool HistoryWriter::exec_no_query_no_retry(const std::string& sql) {
    SqliteStatement statement(mDb.get(), sql);
    return run(statement, sql);
}

bool HistoryWriter::run(SqliteStatement& statement, const std::string& sql) {
    if (!statement) return failStatement("prepare", sql, statement.prepareResult());
    if (const int code = statement.step(); code != SQLITE_DONE) {
        return failStatement("execute", sql, code);
    }
    const int code = statement.finalize();
    return code == SQLITE_OK || failStatement("release", sql, code);
}

bool HistoryWriter::failStatement(const char* step, const std::string& sql, int code) const {
    return FAIL("unable to %s the prepared sql statement \"%s\": sql error_msg=%s ret_code=%d",
                step, sql.c_str(), errorMessage(), code);
}

bool HistoryWriter::begin_transaction() {
    return exec_no_query(kBegin) ||
           FAIL("could not begin transaction sql err_msg=%s", errorMessage());
}

bool HistoryWriter::end_transaction() {
    const bool ended =
        exec_no_query(kEnd) || FAIL("could not end transaction sql err_msg=%s", errorMessage());
    if (!ended) rollBack();
    return ended;
}

bool HistoryWriter::writeAtomically(const std::function<bool()>& writes) {
    return reopenIfNeeded() && transact(writes);
}

bool HistoryWriter::transact(const std::function<bool()>& writes) {
    if (!exec_no_query_no_retry(kBegin)) return false;
    if (writes()) return end_transaction();
    rollBack();
    return false;
}

bool HistoryWriter::isInTransaction() const {
    return mDb && !sqlite3_get_autocommit(mDb.get());
}

// After some failures SQLite has done so already.
void HistoryWriter::rollBack() {
    if (isInTransaction()) exec_no_query_no_retry("ROLLBACK");
}

int HistoryWriter::readNumber(const std::string& sql, unsigned* value) {
    if (!value) return SQLITE_MISUSE;
    return SqliteStatement(mDb.get(), sql).forEachRow(mSchema.readNumber, value);
}

bool HistoryWriter::getParameter(const char* column, unsigned* value) {
    const char* table = mParameterTable.c_str();
    const int code = readNumber(formatText("SELECT %s FROM %s;", column, table), value);
    if (code != SQLITE_OK) {
        return FAIL("could not get %s variable from %s table sql err_msg=%s with err_code=%d",
                    column, table, errorMessage(), code);
    }
    return SUCCEED("got %s variable with value=%u from %s table", column, *value, table);
}

bool HistoryWriter::setParameter(const char* column, unsigned value) {
    const char* table = mParameterTable.c_str();
    if (!exec_no_query(formatText("UPDATE %s SET %s=%u;", table, column, value))) {
        return FAIL("could not set %s variable in %s table to %u sql err_msg=%s", column, table,
                    value, errorMessage());
    }
    return SUCCEED("set %s variable with value=%u in %s table", column, value, table);
}

bool HistoryWriter::forEachResult(const RowVisitor& visit) {
    SqliteStatement select(mDb.get(), "SELECT * FROM history;");
    if (!select) {
        return FAIL(
            "unable to prepare sql statement to get all history sql error_msg=%s ret_code=%d",
            errorMessage(), select.prepareResult());
    }
    while (select.step() == SQLITE_ROW) {
        const char* bssid = select.textAt(0);
        if (!bssid) {
            return FAIL("%s::get_all_records could not get data from sqlite", mSchema.className);
        }
        visit(bssid, select);
    }
    // A step that failed shows here too.
    const int code = select.finalize();
    return code == SQLITE_OK || FAIL("unable to release sql statement sql error_msg=%s ret_code=%d",
                                     errorMessage(), code);
}

bool HistoryWriter::delete_BSSID(const std::string& bssid) {
    if (!write("DELETE FROM history WHERE BSSID=?1;", bssid)) {
        return FAIL("could not delete %s history for BSSID=%s from db", mSchema.name,
                    bssid.c_str());
    }
    return SUCCEED("deleted %s history for BSSID=%s from db", mSchema.name, bssid.c_str());
}

bool HistoryWriter::reportAdded(bool added, const std::string& pair,
                                const std::string& bssid) const {
    if (!added) {
        return FAIL(
            "could not add pair(%s) belonging to BSSID=%s in history table with sql err_msg=%s",
            pair.c_str(), bssid.c_str(), errorMessage());
    }
    return SUCCEED("added pair(%s) belonging to BSSID=%s in history table", pair.c_str(),
                   bssid.c_str());
}

const char* HistoryWriter::errorMessage() const {
    // Asked about no connection, SQLite would answer "out of memory".
    return mDb ? sqlite3_errmsg(mDb.get()) : "the database is not open";
}

int storeFirstColumn(void* out, int columns, char** values) {
    if (!out || columns < 1 || !values || !values[0]) return SQLITE_ABORT;
    *static_cast<unsigned*>(out) = std::strtoul(values[0], nullptr, kDecimal);
    return SQLITE_OK;
}
