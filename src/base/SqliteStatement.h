#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string_view>

// A connection that closes with its owner. Declare it before the statements prepared on it.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, SqliteCloser>;

// A prepared statement. Text from outside enters SQL only as a parameter bound here. Results are
// SQLite's own codes, and after a failure sqlite3_errmsg tells more.
class SqliteStatement {
public:
    // As for sqlite3_exec: a null value is SQL NULL, and a result other than 0 aborts the
    // statement.
    using RowHandler = int (*)(void* context, int columns, char** values, char** names);

    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);

    explicit operator bool() const { return mStatement != nullptr; }
    int prepareResult() const { return mPrepareResult; }

    // Rewinds, and gives the parameters ?1, ?2 and so on copies of these values.
    template <typename... Values>
    SqliteStatement& bind(const Values&... values) {
        sqlite3_reset(mStatement.get());
        [[maybe_unused]] int index = 0;
        (bindAt(++index, values), ...);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error.
    int step();
    int intAt(int column) const;
    uint32_t unsignedAt(int column) const { return static_cast<uint32_t>(intAt(column)); }
    // Null for SQL NULL; valid until the next step.
    const char* textAt(int column) const;

    // Runs to the end and rewinds, so that no lock is kept. Returns SQLITE_OK or an error.
    int forEachRow(RowHandler handler, void* context);

    // For a caller that wants the result; otherwise destruction does it.
    int finalize();

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };

    void bindAt(int index, int64_t value);
    void bindAt(int index, std::string_view text);

    std::unique_ptr<sqlite3_stmt, Finalizer> mStatement;
    int mPrepareResult = SQLITE_MISUSE;
};
