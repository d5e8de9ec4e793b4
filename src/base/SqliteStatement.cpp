#include "base/SqliteStatement.h"

#include <vector>

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    if (!db) return;
    sqlite3_stmt* statement = nullptr;
    mPrepareResult =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    mStatement.reset(statement);
}

int SqliteStatement::step() {
    return mStatement ? sqlite3_step(mStatement.get()) : SQLITE_MISUSE;
}

int SqliteStatement::intAt(int column) const {
    return sqlite3_column_int(mStatement.get(), column);
}

const char* SqliteStatement::textAt(int column) const {
    return reinterpret_cast<const char*>(sqlite3_column_text(mStatement.get(), column));
}

int SqliteStatement::forEachRow(RowHandler handler, void* context) {
    if (!mStatement) return mPrepareResult;
    std::vector<char*> cells;  // the values, then the names
    int result = SQLITE_OK;
    while ((result = step()) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(mStatement.get());
        cells.resize(2 * columns);
        for (int column = 0; column < columns; ++column) {
            cells[column] = const_cast<char*>(textAt(column));
            cells[columns + column] =
                const_cast<char*>(sqlite3_column_name(mStatement.get(), column));
        }
        if (handler(context, columns, cells.data(), cells.data() + columns) != 0) {
            result = SQLITE_ABORT;
            break;
        }
    }
    sqlite3_reset(mStatement.get());
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

int SqliteStatement::finalize() {
    return sqlite3_finalize(mStatement.release());
}

void SqliteStatement::bindAt(int index, int64_t value) {
    if (mStatement) sqlite3_bind_int64(mStatement.get(), index, value);
}

void SqliteStatement::bindAt(int index, std::string_view text) {
    // SQLite would take the null pointer of an empty view for NULL.
    const char* data = text.empty() ? "" : text.data();
    if (!mStatement) return;
    sqlite3_bind_text(mStatement.get(), index, data, static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}
