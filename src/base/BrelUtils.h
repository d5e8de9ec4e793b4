#pragma once

#include <string>
#include <vector>

#include "base/Export.h"

struct sqlite3;

// The device's feature level.
constexpr const char* kFeatureProperty = "persist.vendor.orv.feature";
constexpr int kFeatureBasic = 1;
// Adds socket selection and the internet agent.
constexpr int kFeatureSelection = 3;

class HUX_EXPORT BrelUtils {
public:
    using Rows = std::vector<std::vector<std::string>>;

    BrelUtils() = delete;

    static bool isFeatureEnabled(int feature);

    // Logs tables as aligned rows, at trace level.
    static void dumpDb(sqlite3* db, const std::string& dbName,
                       const std::vector<std::string>& tables);
    static void dumpTable(sqlite3* db, const std::string& table);
    static void setMaxFieldLengths(const Rows& rows, std::vector<unsigned>& widths);

    // The thread of the broken-backhaul test. These two are defined in transport/, their only
    // caller.
    static bool doConnectTest(int eventFd, int family);
    static void* test_connect(void* block);
};

// An SQLite row handler that appends to a BrelUtils::Rows, the column names first.
HUX_EXPORT int getRecordsCallback(void* rows, int count, char** values, char** names);
