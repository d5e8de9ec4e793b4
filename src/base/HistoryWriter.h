#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/Export.h"
#include "base/Log.h"
#include "base/SqliteStatement.h"

// What tells one history store from the other.
struct HistorySchema {
    LogModule module;
    const char* className;
    const char* name;  // the parameters' table is this and "_server_params"
    const char* createHistory;
    const char* createParameters;
    const char* insertDefaults;
    SqliteStatement::RowHandler readNumber;
};

// What the two history stores share: an SQLite file with a table of results, `history`, and a
// table of one row of load-control parameters. Every failure is logged and reported as false. A
// file that has gone is made anew by the next write; one that is damaged is never written.
class HUX_EXPORT HistoryWriter {
public:
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Opens the file and creates what it lacks. After a failure the connection may still be open.
    bool open();
    bool open_db();
    bool close_db();

    // These run one statement that yields no rows. The first reopens the file if need be.
    bool exec_no_query(const std::string& sql);
    bool exec_no_query_no_retry(const std::string& sql);

    bool begin_transaction();
    // Rolls back what it cannot commit.
    bool end_transaction();

    bool delete_BSSID(const std::string& bssid);

protected:
    static constexpr const char* kDirectory = "/data/vendor/connectivity/";

    using RowVisitor = std::function<void(const char* bssid, const SqliteStatement& row)>;

    // `path` is the device's own name for the file.
    HistoryWriter(const HistorySchema& schema, std::string path);
    ~HistoryWriter();

    bool setUpParameters();
    // `*value` stays as it is unless a row was read.
    bool getParameter(const char* column, unsigned* value);
    bool setParameter(const char* column, unsigned value);

    // Visits the rows of `history` in the order in which they were stored.
    bool forEachResult(const RowVisitor& visit);

    // As exec_no_query, with values for the statement's parameters.
    template <typename... Values>
    bool write(const std::string& sql, const Values&... values) {
        if (!reopenIfNeeded()) return false;
        SqliteStatement statement(mDb.get(), sql);
        return run(statement.bind(values...), sql);
    }

    // Keeps all that `writes` does or, if it returns false, none of it.
    bool writeAtomically(const std::function<bool()>& writes);

    // Logs the outcome of adding a row to `history`, and returns it.
    bool reportAdded(bool added, const std::string& pair, const std::string& bssid) const;

    sqlite3* handle() const { return mDb.get(); }
    // SQLite's words for the latest failure.
    const char* errorMessage() const;

private:
    bool openAndSetUp();
    bool isIntact();
    bool createParameters();
    bool reopenIfNeeded();
    bool isConnectionStale() const;
    bool transact(const std::function<bool()>& writes);
    bool isInTransaction() const;
    void rollBack();
    int readNumber(const std::string& sql, unsigned* value);
    bool run(SqliteStatement& statement, const std::string& sql);
    bool failStatement(const char* step, const std::string& sql, int code) const;

    const HistorySchema mSchema;
    const std::string mPath;
    const std::string mParameterTable;
    SqliteDatabase mDb;
    bool mOpenFailed = false;  // the next write tries again
};

// An SQLite row handler that stores the first column in the `unsigned` at `out`. SQL NULL aborts
// the statement.
int storeFirstColumn(void* out, int columns, char** values);
