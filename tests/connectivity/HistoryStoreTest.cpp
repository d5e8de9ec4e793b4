/*
 * Checks that the history store keeps its rows and parameters through restarts, failed writes,
 * foreign or damaged files and sudden death. Tests act through `store` and look at the result with
 * `sql`, which goes by the path, so they see what is in the file and not what the store believes.
 * A new store has no history and the parameter row 0|100|10|0, which serves below as the sign of a
 * freshly made file.
 */
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <csignal>

#include "connectivity/BrelIcdHistoryWriter.h"
#include "support/Exhausted.h"
#include "support/HostTest.h"

// Both stores open, reopen and write with the same code, so the ICD's stands for the two.
namespace {

namespace fs = std::filesystem;

using testing::ElementsAre;

constexpr const char* kStore = "/data/vendor/connectivity/icd_hist.db";

class HistoryStore : public HostTest {
protected:
    std::vector<std::string> rows() const { return sql(kStore, "SELECT * FROM history;"); }
    std::vector<std::string> parameters() const {
        return sql(kStore, "SELECT * FROM icd_server_params;");
    }

    // Runs `work` in a process that dies as its statement number `fatal` begins. False if it
    // never came to that.
    static bool diesAtStatement(int fatal, const std::function<void()>& work) {
        // The SQLite callbacks are plain function pointers and cannot capture, so the countdown
        // has to be static.
        static int remaining = 0;
        const auto watch = +[](sqlite3* db, char**, const sqlite3_api_routines*) {
            const auto count = [](unsigned, void*, void*, void*) {
                return --remaining == 0 ? raise(SIGKILL) : 0;
            };
            return sqlite3_trace_v2(db, SQLITE_TRACE_STMT, count, nullptr);
        };
        const pid_t child = fork();
        if (child == 0) {
            remaining = fatal;
            // SQLite runs this for each connection opened from now on. It is registered in the
            // child, so the parent's connections are not watched.
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(watch));
            work();
            // Leaves without the exit handlers and the rest of the test, which belong to the
            // parent.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status);
    }

    BrelIcdHistoryWriter store;
};

TEST_F(HistoryStore, WhatIsWrittenComesBackAfterARestart) {
    ASSERT_TRUE(store.open());
    EXPECT_THAT(parameters(), ElementsAre("0|100|10|0"));
    EXPECT_FALSE(store.open());

    const std::string hostile = "x'); DROP TABLE history; --";
    const BrelIcdHistoryRecord_t largest{UINT32_MAX, UINT32_MAX, UINT32_MAX};
    EXPECT_TRUE(store.add_result(hostile, {1, 2, 3}) && store.replace_result(hostile, largest));
    EXPECT_TRUE(store.add_result("twice", {1, 1, 1}) && store.add_result("twice", {4, 5, 6}));
    EXPECT_TRUE(store.set_icdcount(1) && store.set_prob(2) && store.set_quota(3));
    // The low 32 bits are kept, so 0x1'0000'0004 comes back as 4.
    EXPECT_TRUE(store.set_resettime(0x1'0000'0004));
    // Adding does not replace: "twice" has two rows beside the one replaced row. When the records
    // are read back, its later row wins.
    EXPECT_EQ(rows().size(), 3U);
    EXPECT_THAT(parameters(), ElementsAre("1|2|3|4"));

    BrelIcdHistoryWriter restarted;
    BrelIcdHistory_t history;
    ASSERT_TRUE(restarted.open() && restarted.get_all_records(history));
    EXPECT_EQ(history, (BrelIcdHistory_t{{hostile, largest}, {"twice", {4, 5, 6}}}));
    EXPECT_THAT(parameters(), ElementsAre("1|2|3|4"));
}

TEST_F(HistoryStore, NullsInAForeignFileAreRefused) {
    sql(kStore, R"(CREATE TABLE history(a, b, c, d); INSERT INTO history VALUES(NULL, 1, 1, 1);
                   CREATE TABLE icd_server_params(quota); INSERT INTO icd_server_params VALUES(NULL);)");
    ASSERT_TRUE(store.open());
    BrelIcdHistory_t history;
    unsigned quota = 7;
    EXPECT_FALSE(store.get_all_records(history));
    EXPECT_FALSE(store.get_quota(&quota));
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(quota, 7U);
}

TEST_F(HistoryStore, ADeletedFileIsMadeAnewByAWriteButNotByARead) {
    ASSERT_TRUE(store.open());
    fs::remove(pathOf(kStore));
    unsigned quota = 0;
    store.get_quota(&quota);
    EXPECT_FALSE(fs::exists(pathOf(kStore)));

    EXPECT_TRUE(store.replace_result("a", {1, 2, 3}));
    EXPECT_THAT(rows(), ElementsAre("a|1|2|3"));
    EXPECT_THAT(parameters(), ElementsAre("0|100|10|0"));

    fs::remove(pathOf(kStore));
    // The name exists again but belongs to a different file, so checking for the name alone would
    // leave the store writing to the deleted one.
    writeFile(kStore, "");
    EXPECT_TRUE(store.set_quota(3)) << "another file has taken the name";
    EXPECT_THAT(parameters(), ElementsAre("0|100|3|0"));
}

TEST_F(HistoryStore, ACorruptFileIsLeftUntouched) {
    ASSERT_TRUE(store.open() && store.add_result("a", {1, 2, 3}) && store.close_db());
    const size_t page = std::stoul(sql(kStore, "PRAGMA page_size;").at(0));
    // Overwrites the second page. The first page and its header stay valid, so this damage does
    // not show in the header, unlike the other content, which is garbage from its first byte.
    const std::string oneBadPage = readFile(kStore).replace(page, page, page, 'x');

    for (const std::string& content : {std::string(page, 'x'), oneBadPage}) {
        writeFile(kStore, content);
        clearLog();
        EXPECT_FALSE(store.open());
        EXPECT_EQ(logged("can't setup icd history table properly"), 1U);
        EXPECT_FALSE(store.set_quota(3));
        EXPECT_TRUE(store.close_db());
        EXPECT_TRUE(readFile(kStore) == content);
    }
}

TEST_F(HistoryStore, AnUnwritableFileIsLeftUntouchedUntilItIsWritableAgain) {
    // Otherwise root could write to anything.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    ASSERT_EQ(syscall(SYS_capset, &header, none), 0);
    ASSERT_TRUE(store.open());
    const std::string before = readFile(kStore);

    fs::permissions(pathOf(kStore), fs::perms::owner_read);
    EXPECT_FALSE(store.replace_result("a", {1, 2, 3}));
    EXPECT_FALSE(store.set_quota(3));
    EXPECT_EQ(logged("could not set quota variable in icd_server_params table to 3"), 1U);
    EXPECT_TRUE(readFile(kStore) == before);

    fs::permissions(pathOf(kStore), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(store.set_quota(4));
    EXPECT_THAT(parameters(), ElementsAre("0|100|4|0"));
}

TEST_F(HistoryStore, WritingResumesAfterAFullDiskOrExhaustedDescriptors) {
    ASSERT_TRUE(store.open());
    const size_t descriptors = openDescriptorCount();
    for (const int resource : {RLIMIT_FSIZE, RLIMIT_NOFILE}) {
        for (const bool vanished : {false, true}) {
            SCOPED_TRACE(testing::Message() << "resource " << resource << " vanished " << vanished);
            ASSERT_TRUE(store.replace_result("a", {1, 1, 1}));
            if (vanished) fs::remove(pathOf(kStore));
            bool written = false;
            {
                const Exhausted fault(resource);
                // The second write is tried after the first has failed, so `written` stays false
                // only if both fail.
                written = store.replace_result("a", {2, 2, 2}) || store.set_quota(2);
            }
            EXPECT_FALSE(written);
            EXPECT_TRUE(store.set_icdcount(3));
            // The quota is still 10, so the failed `set_quota(2)` left no trace, neither in the
            // old file nor in one made anew.
            EXPECT_THAT(parameters(), ElementsAre("3|100|10|0"));
            EXPECT_EQ(rows(),
                      vanished ? std::vector<std::string>{} : std::vector<std::string>{"a|1|1|1"});
        }
    }
    // Neither failed attempts nor reopened files may leave a descriptor behind.
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(HistoryStore, AReplacementThatFailsHalfWayKeepsTheOldRowAndNoTransaction) {
    ASSERT_TRUE(store.open() && store.add_result("a", {1, 1, 1}));

    sqlite3* opened = nullptr;
    sqlite3_open(pathOf(kStore).c_str(), &opened);
    SqliteDatabase reader(opened);
    // Inside BEGIN the read lock outlasts the SELECT and is held until `reader` is closed.
    sqlite3_exec(opened, "BEGIN; SELECT * FROM history;", nullptr, nullptr, nullptr);
    EXPECT_FALSE(store.replace_result("a", {2, 2, 2})) << "a reader blocks the commit";
    reader.reset();

    // RAISE(FAIL) stops the insert but undoes nothing done before it and leaves the transaction
    // open, so the store itself has to roll back to get the old row back.
    sql(kStore,
        "CREATE TRIGGER refuse BEFORE INSERT ON history BEGIN SELECT RAISE(FAIL, ''); END;");
    EXPECT_FALSE(store.replace_result("a", {3, 3, 3}));

    // A transaction still open would keep this change out of what `sql` reads.
    EXPECT_TRUE(store.set_quota(4));
    EXPECT_THAT(parameters(), ElementsAre("0|100|4|0"));
    EXPECT_THAT(rows(), ElementsAre("a|1|1|1"));
}

TEST_F(HistoryStore, ADeathAtAnyStatementLeavesAWholeStore) {
    const auto life = [&] {
        store.open();
        store.add_result("a", {1, 1, 1});
        store.replace_result("a", {2, 2, 2});
    };
    bool hadRow = false;
    // Each round starts without a file and dies one statement later than the round before. The
    // loop ends when the work is finished before the countdown is.
    for (int fatal = 1; diesAtStatement(fatal, life); ++fatal) {
        SCOPED_TRACE(fatal);
        // Opening must make a usable store of whatever the dead process left. Closing it again
        // keeps an SQLite connection from being carried across the next fork.
        ASSERT_TRUE(store.open() && store.close_db());
        EXPECT_THAT(parameters(), ElementsAre("0|100|10|0"));
        // Once a round has left the row, each later death must leave it too, with the old values,
        // even when it falls in the middle of the replacement.
        if (hadRow) {
            EXPECT_THAT(rows(), ElementsAre("a|1|1|1"));
        }
        hadRow = !rows().empty();
        fs::remove(pathOf(kStore));
    }
    // Makes sure that some deaths came after the row was added, since otherwise the check in the
    // loop would not have run.
    EXPECT_TRUE(hadRow);
    EXPECT_THAT(rows(), ElementsAre("a|2|2|2"));
}

}  // namespace
