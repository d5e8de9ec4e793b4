/*
 * Runs read-only SQL on a SQLite file and can answer a repeated query from rows held in memory. A
 * ReadTransaction begins a transaction and calls checkKeptRows, which drops the rows if the file
 * has changed and sets mMayKeep; its destructor clears mMayKeep. keep runs a statement while
 * recording its rows, and replay hands them to a handler again for the same SQL and key. Results
 * pass through succeeded, which stores the code in mLastResult.
 */
#include "policy/AndsfDatabase.h"

#include "base/Log.h"
#include "base/Text.h"
#include "platform/Device.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

// SQLite changes it whenever another connection has changed the file, and starts the transaction's
// read with it.
constexpr const char* kSelectDataVersion = "PRAGMA data_version";

int getVersionCallback(void* version, int /*columns*/, char** values, char** /*names*/) {
    if (values[0]) *static_cast<std::optional<int64_t>*>(version) = std::atoll(values[0]);
    return 0;
}

}  // namespace

AndsfDatabase::ReadTransaction::ReadTransaction(AndsfDatabase& database) : mDatabase(database) {
    mDatabase.query("BEGIN", nullptr, nullptr);
    mDatabase.checkKeptRows();
}

AndsfDatabase::ReadTransaction::~ReadTransaction() {
    mDatabase.mMayKeep = false;
    // Some errors end the transaction by themselves. After the others only a rollback is sure to
    // release the lock.
    if (!sqlite3_get_autocommit(mDatabase.handle())) mDatabase.query("ROLLBACK", nullptr, nullptr);
}

bool AndsfDatabase::open(const std::string& path) {
    close();
    sqlite3* handle = nullptr;
    // Without the mutex SQLite does not guard the connection, so two threads must not use it at
    // once.
    const int result = sqlite3_open_v2(platform::devicePath(path).c_str(), &handle,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually gives a handle even when opening fails, and that has to be closed too, so it
    // gets an owner before the result is checked.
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
    // The versions of another connection say nothing of this one's.
    forgetKeptRows();
    // Prepared statements belong to the connection and must be finalized before it is closed.
    mDataVersion = {};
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

// The length in front keeps the parts apart: "ab" and "c" give "2:ab1:c", but "a" and "bc" give
// "1:a2:bc".
void AndsfDatabase::appendKey(std::string& key, std::string_view text) {
    key.append(std::to_string(text.size())).append(":").append(text);
}

// Empty means that nothing fitting is kept and the query has to be run. Otherwise the value is the
// outcome, as if SQLite had run it.
std::optional<bool> AndsfDatabase::replay(const char* sql, const std::string& key,
                                          RowHandler handler, void* context) {
    const auto kept = mKept.find(sql);
    if (kept == mKept.end() || kept->second.key != key) return std::nullopt;
    HUX_LOGT("SQL smt: %s", sql);
    const KeptRows& rows = kept->second;
    const auto columns = static_cast<size_t>(rows.columns);
    std::vector<char*> cells(2 * columns);  // the values, then the names
    for (size_t column = 0; column < columns; ++column) {
        // The handler has SQLite's signature, so const is cast away. The pointers lead into mKept:
        // the handler must neither write through them nor cause the rows to be dropped.
        cells[columns + column] = const_cast<char*>(rows.names[column].c_str());
    }
    // Cells lie row after row: with 3 columns the second row starts at cell 3. A result without
    // rows has no cells, so the loop is not entered with a step of 0.
    for (size_t row = 0; row < rows.cells.size(); row += columns) {
        for (size_t column = 0; column < columns; ++column) {
            const std::optional<std::string>& cell = rows.cells[row + column];
            cells[column] = cell ? const_cast<char*>(cell->c_str()) : nullptr;
        }
        if (handler && handler(context, rows.columns, cells.data(), cells.data() + columns) != 0) {
            return succeeded(SQLITE_ABORT);
        }
    }
    return succeeded(SQLITE_OK);
}

// Holds one result for each SQL, that of the latest key. Nothing is kept if the run fails or the
// handler stops it, since the rows would be incomplete.
bool AndsfDatabase::keep(const char* sql, std::string key, SqliteStatement& statement,
                         RowHandler handler, void* context) {
    struct Recording {
        KeptRows rows;
        RowHandler handler;
        void* context;
    } recording{{}, handler, context};
    recording.rows.key = std::move(key);
    const RowHandler record = [](void* self, int columns, char** values, char** names) {
        auto& [rows, inner, innerContext] = *static_cast<Recording*>(self);
        rows.columns = columns;
        if (rows.names.empty()) {
            for (int column = 0; column < columns; ++column) {
                rows.names.emplace_back(textOr(names[column]));
            }
        }
        for (int column = 0; column < columns; ++column) {
            // A null is kept apart from an empty text, so that replay can hand out a null pointer
            // again.
            rows.cells.push_back(values[column] ? std::optional<std::string>(values[column])
                                                : std::nullopt);
        }
        return inner ? inner(innerContext, columns, values, names) : 0;
    };
    mKept.erase(sql);
    if (!run(statement, record, &recording)) return false;
    // Without rows SQLite tells no columns, and none are needed to answer again.
    mKept.insert_or_assign(sql, std::move(recording.rows));
    return true;
}

void AndsfDatabase::checkKeptRows() {
    mMayKeep = false;
    std::optional<int64_t> version;
    if (!mDataVersion && handle()) mDataVersion = SqliteStatement(handle(), kSelectDataVersion);
    // Autocommit is off only inside a transaction. Without one the file could change between this
    // check and the queries that rely on it.
    const bool known = handle() && !sqlite3_get_autocommit(handle()) &&
                       mDataVersion.forEachRow(getVersionCallback, &version) == SQLITE_OK &&
                       version;
    // With a kept version of 4, a new reading of 4 keeps the rows, while 5 or no reading drops
    // them.
    if (!known || version != mKeptVersion) forgetKeptRows();
    if (!known) return;
    mKeptVersion = version;
    mMayKeep = true;
}

void AndsfDatabase::forgetKeptRows() {
    mKept.clear();
    mKeptVersion.reset();
}

bool AndsfDatabase::succeeded(int result) {
    mLastResult = result;
    if (result != SQLITE_OK) HUX_LOGE("SQL error: %s\n", sqlite3_errmsg(handle()));
    return result == SQLITE_OK;
}
