#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/SqliteStatement.h"

// The read-only connection to the ANDSF database, which OrvAndsfPolicy owns. A statement is
// prepared when it is first needed and kept until the database is closed. Every failure is logged,
// and none is remembered: a file that is locked or damaged now may be fine the next time.
class AndsfDatabase {
public:
    using RowHandler = SqliteStatement::RowHandler;

    // While one lives, all queries see the same contents and share one lock of the file.
    class ReadTransaction {
    public:
        explicit ReadTransaction(AndsfDatabase& database);
        ReadTransaction(const ReadTransaction&) = delete;
        ReadTransaction& operator=(const ReadTransaction&) = delete;
        ~ReadTransaction();

    private:
        AndsfDatabase& mDatabase;
    };

    // `path` is the device's own.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return mConnection != nullptr; }
    // Like isOpen, and logs when it is not.
    bool requireOpen() const;
    sqlite3* handle() const { return mConnection.get(); }

    // `sql` must be a constant, with ?1, ?2 and so on for the values.
    template <typename... Values>
    bool query(const char* sql, RowHandler handler, void* context, const Values&... values) {
        return run(statementFor(sql).bind(values...), handler, context);
    }

    // Appends the first column of each row; after a failure `ids` is as it was.
    template <typename... Values>
    bool collectIds(const char* sql, std::vector<int>& ids, const Values&... values) {
        const size_t count = ids.size();
        const bool succeeded = query(sql, getIdCallback, &ids, values...);
        if (!succeeded) ids.resize(count);
        return succeeded;
    }

    // For SQL that is not worth keeping.
    bool execute(const char* sql, RowHandler handler, void* context);

    // Whether the last query failed because the database lacks one of its tables or columns.
    bool lastQueryWasUnsupported() const { return mLastResult == SQLITE_ERROR; }

private:
    static int getIdCallback(void* ids, int columns, char** values, char** names);

    SqliteStatement& statementFor(const char* sql);
    bool run(SqliteStatement& statement, RowHandler handler, void* context);
    bool succeeded(int result);

    SqliteDatabase mConnection;
    std::unordered_map<const char*, SqliteStatement> mStatements;  // by the address of their SQL
    int mLastResult = SQLITE_OK;
};
