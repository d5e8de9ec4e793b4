#include "base/BrelUtils.h"

#include <cstdlib>

#include "base/Log.h"
#include "base/SqliteStatement.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kUtilities;

constexpr size_t kDumpTitleWidth = 33;  // without the database's name

std::vector<std::string> toRow(std::span<char*> cells) {
    std::vector<std::string> row;
    for (const char* cell : cells) row.emplace_back(textOr(cell, "null"));
    return row;
}

}  // namespace

bool BrelUtils::isFeatureEnabled(int feature) {
    const auto level =
        static_cast<int32_t>(std::strtol(propertyText(kFeatureProperty, "0").c_str(), nullptr, 0));
    if (feature == kFeatureBasic) return level == kFeatureBasic || level == kFeatureSelection;
    return feature == kFeatureSelection && level == kFeatureSelection;
}

void BrelUtils::dumpDb(sqlite3* db, const std::string& dbName,
                       const std::vector<std::string>& tables) {
    // Reading whole tables is too dear for lines that nobody keeps.
    if (!isLogged(ORV_LOG_TRACE)) return;
    HUX_LOGT("============= %s dump =============", dbName.c_str());
    for (const std::string& table : tables) dumpTable(db, table);
    HUX_LOGT("%s", std::string(kDumpTitleWidth + dbName.size(), '=').c_str());
}

void BrelUtils::dumpTable(sqlite3* db, const std::string& table) {
    HUX_LOGT("---- %s table ----", table.c_str());
    Rows rows;
    SqliteStatement select(db, formatText("SELECT * FROM %s;", table.c_str()));
    if (select.forEachRow(getRecordsCallback, &rows) != SQLITE_OK) {
        HUX_LOGE("SQL error: %s\n", sqlite3_errmsg(db));
        return;
    }

    std::vector<unsigned> widths;
    setMaxFieldLengths(rows, widths);
    for (const auto& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column) {
            line += formatText("|%-*s", widths[column], row[column].c_str());
        }
        HUX_LOGT("%s|", line.c_str());
    }
}

void BrelUtils::setMaxFieldLengths(const Rows& rows, std::vector<unsigned>& widths) {
    if (rows.empty() || rows.front().empty()) return;
    widths.assign(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (size_t column = 0; column < std::min(row.size(), widths.size()); ++column) {
            widths[column] = std::max<unsigned>(widths[column], row[column].size());
        }
    }
}

int getRecordsCallback(void* rows, int count, char** values, char** names) {
    auto& table = *static_cast<BrelUtils::Rows*>(rows);
    if (table.empty()) table.push_back(toRow({names, names + count}));
    table.push_back(toRow({values, values + count}));
    return 0;
}
