#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/SqliteStatement.h"

// The read-only connection to the ANDSF database, which OrvAndsfPolicy owns. A statement is
// prepared when it is first needed and kept until the database is closed. Every failure is logged,
// and none is remembered: a file that is locked or damaged now may be fine the next time.
//
// Within a read transaction, the rows of a kept query are remembered and served again for the same
// values for as long as the file's contents are those that gave them: every transaction asks SQLite
// whether another connection has changed the file since, and closing forgets them all.
class AndsfDatabase {
public:
    using RowHandler = SqliteStatement::RowHandler;

    // While one lives, all queries see the same contents and share one lock of the file, and kept
    // queries may answer from the rows that they remember.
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

    // Like query, for a query asked again and again with the same values: the rows of the last
    // values are remembered, and the handler sees them again as it saw them the first time.
    template <typename... Values>
    bool keptQuery(const char* sql, RowHandler handler, void* context, const Values&... values) {
        if (!mMayKeep) return query(sql, handler, context, values...);
        std::string key;
        (appendKey(key, values), ...);
        if (const std::optional<bool> answer = replay(sql, key, handler, context)) return *answer;
        return keep(sql, std::move(key), statementFor(sql).bind(values...), handler, context);
    }

    // Appends the first column of each row; after a failure `ids` is as it was.
    template <typename... Values>
    bool collectIds(const char* sql, std::vector<int>& ids, const Values&... values) {
        return collectIdsBy(&AndsfDatabase::query<Values...>, sql, ids, values...);
    }
    template <typename... Values>
    bool collectKeptIds(const char* sql, std::vector<int>& ids, const Values&... values) {
        return collectIdsBy(&AndsfDatabase::keptQuery<Values...>, sql, ids, values...);
    }

    // For SQL that is not worth keeping.
    bool execute(const char* sql, RowHandler handler, void* context);

    // Whether the last query failed because the database lacks one of its tables or columns.
    bool lastQueryWasUnsupported() const { return mLastResult == SQLITE_ERROR; }

private:
    // What a kept query answered for the values of `key`.
    struct KeptRows {
        std::string key;
        int columns = 0;
        std::vector<std::optional<std::string>> cells;  // row after row
        std::vector<std::string> names;
    };

    template <typename Query, typename... Values>
    bool collectIdsBy(Query ask, const char* sql, std::vector<int>& ids, const Values&... values) {
        const size_t count = ids.size();
        const bool succeeded = (this->*ask)(sql, getIdCallback, &ids, values...);
        if (!succeeded) ids.resize(count);
        return succeeded;
    }

    static void appendKey(std::string& key, std::string_view text);
    template <typename Value>
    requires std::is_arithmetic_v<Value>
    static void appendKey(std::string& key, Value value) {
        appendKey(key, std::to_string(static_cast<int64_t>(value)));
    }

    static int getIdCallback(void* ids, int columns, char** values, char** names);

    SqliteStatement& statementFor(const char* sql);
    bool run(SqliteStatement& statement, RowHandler handler, void* context);
    // Empty when nothing is kept for these values.
    std::optional<bool> replay(const char* sql, const std::string& key, RowHandler handler,
                               void* context);
    bool keep(const char* sql, std::string key, SqliteStatement& statement, RowHandler handler,
              void* context);
    bool succeeded(int result);
    // At the start of a read transaction: forgets the kept rows if the file may have changed.
    void checkKeptRows();
    void forgetKeptRows();

    SqliteDatabase mConnection;
    std::unordered_map<const char*, SqliteStatement> mStatements;  // by the address of their SQL
    int mLastResult = SQLITE_OK;

    SqliteStatement mDataVersion;
    std::optional<int64_t> mKeptVersion;  // the data version of the file that gave mKept
    bool mMayKeep = false;                // within a transaction that has checked mKeptVersion
    std::unordered_map<const char*, KeptRows> mKept;  // by the address of their SQL
};
