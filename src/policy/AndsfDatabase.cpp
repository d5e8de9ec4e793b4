#include "policy/AndsfDatabase.h"

#include "base/Log.h"
#include "platform/Device.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

}  // namespace

AndsfDatabase::ReadTransaction::ReadTransaction(AndsfDatabase& database) : mDatabase(database) {
    mDatabase.query("BEGIN", nullptr, nullptr);
}

AndsfDatabase::ReadTransaction::~ReadTransaction() {
    // Some errors end the transaction by themselves. After the others only a rollback is sure to
    // release the lock.
    if (!sqlite3_get_autocommit(mDatabase.handle())) mDatabase.query("ROLLBACK", nullptr, nullptr);
}

bool AndsfDatabase::open(const std::string& path) {
    close();
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(platform::devicePath(path).c_str(), &handle,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteDatabase connection(handle);
    if (result != SQLITE_OK) {
        HUX_LOGE("%s: %s\n", sqlite3_errmsg(handle), path.c_str());
        return false;
    }
    HUX_LOGT("Opened database %s", path.c_str());
    mConnection = std::move(connection);
    return true;
}

void AndsfDatabase::close() {
    if (!isOpen()) return;
    HUX_LOGT("Closing Db");
    mStatements.clear();
    mConnection.reset();
}

bool AndsfDatabase::requireOpen() const {
    if (!isOpen()) HUX_LOGE("No ANDSF database available");
    return isOpen();
}

bool AndsfDatabase::execute(const char* sql, RowHandler handler, void* context) {
    HUX_LOGT("SQL smt: %s", sql);
    return succeeded(sqlite3_exec(handle(), sql, handler, context, nullptr));
}

int AndsfDatabase::getIdCallback(void* ids, int /*columns*/, char** values, char** /*names*/) {
    if (values[0]) static_cast<std::vector<int>*>(ids)->push_back(std::atoi(values[0]));
    return 0;
}

SqliteStatement& AndsfDatabase::statementFor(const char* sql) {
    HUX_LOGT("SQL smt: %s", sql);
    SqliteStatement& statement = mStatements[sql];
    if (!statement) statement = SqliteStatement(handle(), sql);
    return statement;
}

bool AndsfDatabase::run(SqliteStatement& statement, RowHandler handler, void* context) {
    return succeeded(statement.forEachRow(handler, context));
}

bool AndsfDatabase::succeeded(int result) {
    mLastResult = result;
    if (result != SQLITE_OK) HUX_LOGE("SQL error: %s\n", sqlite3_errmsg(handle()));
    return result == SQLITE_OK;
}
