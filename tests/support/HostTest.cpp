/*
 * Sets up and takes down the surroundings of each test: a private directory as the device's root,
 * virtual time and a sink that collects the library's log. The constructor installs these before
 * the test body runs, and the destructor checks that host registrations are gone before it deletes
 * the directory. Log lines are gathered under mLogMutex and searched by logged and loggedLines,
 * while the file and SQL helpers map device paths into the directory through pathOf.
 */
#include "support/HostTest.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr size_t kLinesShownOnFailure = 60;

fs::path makePrivateDirectory() {
    // mkdtemp overwrites the X's in place, so the name has to be a modifiable string.
    std::string name = fs::temp_directory_path() / "hux-test-XXXXXX";
    if (!mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), name);
    return name;
}

// Called by sqlite3_exec once for each row; the values 1, NULL and x become "1|NULL|x". Any return
// value but 0 would abort the statements.
int appendRow(void* rows, int count, char** values, char** /*names*/) {
    std::string row;
    for (int column = 0; column < count; ++column) {
        row += std::string(column > 0 ? "|" : "") + (values[column] ? values[column] : "NULL");
    }
    static_cast<std::vector<std::string>*>(rows)->push_back(row);
    return 0;
}

}  // namespace

HostTest::HostTest() : mRoot(makePrivateDirectory()) {
    // SQLite creates a missing database file but not its directory, so sql() needs this one to
    // exist.
    fs::create_directories(pathOf("/data/vendor/connectivity"));
    standin::setDeviceRoot(mRoot);
    standin::useVirtualClock();
    standin::setLogSink(ORV_LOG_TRACE, [this](const standin::LogLine& line) {
        const std::scoped_lock lock(mLogMutex);
        mLog.push_back(line.text);
    });
}

HostTest::~HostTest() {
    // The sink captures this, so it is detached before the members it writes to are destroyed.
    standin::setLogSink(ORV_LOG_NOTHING, nullptr);
    // Members of a derived fixture and locals of the test body are already gone here, whereas host
    // still lives, so whatever is counted has outlasted them.
    EXPECT_EQ(host.loop.timerCount(), 0U) << "a timer outlived its owner";
    EXPECT_EQ(host.loop.descriptorCount(), 0U) << "a descriptor handler outlived its owner";
    EXPECT_EQ(host.srm.listenerCount(), 0U) << "an event registration outlived its owner";
    EXPECT_EQ(host.initializedDriverCount(), 0U) << "a driver callback outlived its owner";
    if (HasFailure()) printEndOfLog();
    // With an error code remove_all does not throw, which would end the process from within a
    // destructor.
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
}

fs::path HostTest::pathOf(const std::string& devicePath) const {
    return mRoot.string() + devicePath;
}

void HostTest::writeFile(const std::string& devicePath, const std::string& content) const {
    fs::create_directories(pathOf(devicePath).parent_path());
    std::ofstream(pathOf(devicePath), std::ios::binary) << content;
}

std::string HostTest::readFile(const std::string& devicePath) const {
    std::ostringstream content;
    // A missing file gives an empty string, just as an empty file does.
    content << std::ifstream(pathOf(devicePath), std::ios::binary).rdbuf();
    return content.str();
}

std::vector<std::string> HostTest::sql(const std::string& devicePath,
                                       const std::string& statements) const {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_open(pathOf(devicePath).c_str(), &db);
    const std::string unsynced = "PRAGMA synchronous=OFF;" + statements;
    // A failing statement marks the test as failed but does not stop it, and the rows gathered so
    // far are still returned.
    EXPECT_EQ(sqlite3_exec(db, unsynced.c_str(), appendRow, &rows, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
}

std::vector<MessageId> HostTest::sentIds() const {
    std::vector<MessageId> ids;
    for (const standin::Message& message : host.reports.messages) ids.push_back(message.id);
    return ids;
}

size_t HostTest::logged(std::string_view text) const {
    const std::scoped_lock lock(mLogMutex);
    // Counts lines, not occurrences: a line that contains the text twice counts once.
    return std::ranges::count_if(
        mLog, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::vector<std::string> HostTest::loggedLines(
    std::initializer_list<std::string_view> texts) const {
    const std::scoped_lock lock(mLogMutex);
    std::vector<std::string> lines;
    std::ranges::copy_if(mLog, std::back_inserter(lines), [&](const std::string& line) {
        return std::ranges::any_of(
            texts, [&](std::string_view text) { return line.find(text) != std::string::npos; });
    });
    return lines;
}

void HostTest::clearLog() {
    const std::scoped_lock lock(mLogMutex);
    mLog.clear();
}

size_t HostTest::openDescriptorCount() {
    // The descriptor that the iteration itself holds open is counted too, so only the difference
    // between two calls is meaningful.
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

void HostTest::printEndOfLog() const {
    std::puts("The end of the library's log:");
    // last() must not be asked for more elements than there are, so a log of 12 lines is shown
    // whole.
    const size_t shown = std::min(mLog.size(), kLinesShownOnFailure);
    for (const std::string& line : std::span(mLog).last(shown)) std::printf("  %s\n", line.c_str());
}
