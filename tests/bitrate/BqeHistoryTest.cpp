#include "bitrate/BrelBqeAnalyzers.h"
#include "bitrate/BrelBqeBssidHistory.h"
#include "bitrate/BrelBqeDbOperator.h"
#include "bitrate/BrelBqeDbSqlite.h"
#include "support/HostTest.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kStore = "/data/vendor/connectivity/bqe_hist.db";
constexpr uint32_t kMbps = 1'000'000;

class BqeHistory : public HostTest {
protected:
    void add(const std::string& bssid, BrelBqeResult result, size_t pastSize = 2) {
        history.addResult(bssid, result, BrelBqeBssidHistory::kMaxBssids, pastSize, dbOperator);
    }

    std::vector<std::string> rows() const { return sql(kStore, "SELECT * FROM history;"); }

    BrelBqeDbSqlite db;
    BrelBqeDbOperator dbOperator{db};
    BrelBqeBssidHistory history;
};

TEST_F(BqeHistory, EachParameterHasItsOwnColumn) {
    ASSERT_TRUE(db.init());
    const auto stored = [&] { return sql(kStore, "SELECT * FROM bqe_server_params;"); };
    EXPECT_THAT(stored(), ElementsAre("0|4000000|0|10|0"));

    dbOperator.operate(BrelBqeSetBqeCountOperation(1));
    dbOperator.operate(BrelBqeSetMbwOperation(2));
    dbOperator.operate(BrelBqeSetProbOperation(3));
    dbOperator.operate(BrelBqeSetQuotaOperation(4));
    dbOperator.operate(BrelBqeSetResetTimeOperation(UINT32_MAX));
    EXPECT_THAT(stored(), ElementsAre("1|2|3|4|4294967295"));

    unsigned values[5] = {};
    dbOperator.operate(BrelBqeGetBqeCountOperation(values[0]));
    dbOperator.operate(BrelBqeGetMbwOperation(values[1]));
    dbOperator.operate(BrelBqeGetProbOperation(values[2]));
    dbOperator.operate(BrelBqeGetQuotaOperation(values[3]));
    dbOperator.operate(BrelBqeGetResetTimeOperation(values[4]));
    EXPECT_THAT(values, ElementsAre(1, 2, 3, 4, UINT32_MAX));
    EXPECT_EQ(logged("Successfully performed DB operation:[Getting QUOTA to:[4]]"), 1U);

    sql(kStore, "DROP TABLE bqe_server_params;");
    EXPECT_FALSE(dbOperator.operate(BrelBqeGetMbwOperation(values[1])));
    EXPECT_EQ(values[1], 2U);
}

TEST_F(BqeHistory, TheOldestResultsMakeRoom) {
    ASSERT_TRUE(db.init());
    add("it's", {10, 1});
    add("it's", {20, 2});
    add("it's", {30, 3});
    EXPECT_THAT(rows(), ElementsAre("it's|20|2", "it's|30|3"));
    EXPECT_EQ(history.getBqerHistory("it's").getBqeMean(), 25U);

    add("it's", {40, 4}, 0);
    EXPECT_THAT(rows(), ElementsAre("it's|40|4"));

    add("other", {50, 4});
    EXPECT_THAT(rows(), ElementsAre("it's|40|4")) << "the second is taken";
    EXPECT_EQ(history.getBqerHistory("other").size(), 1U);
}

TEST_F(BqeHistory, ANinthAccessPointEvictsTheOneMeasuredLongestAgo) {
    ASSERT_TRUE(db.init());
    long time = 0;
    for (const char* bssid : {"a", "d", "d", "b", "c", "e", "f", "g", "h", "a"}) {
        add(bssid, {kMbps, ++time});
    }
    EXPECT_TRUE(history.contains("d"));

    add("i", {kMbps, ++time});
    EXPECT_FALSE(history.contains("d"));
    EXPECT_TRUE(history.getBqerHistory("d").empty());
    EXPECT_THAT(sql(kStore, "SELECT DISTINCT BSSID FROM history ORDER BY BSSID;"),
                ElementsAre("a", "b", "c", "e", "f", "g", "h", "i"));
}

TEST_F(BqeHistory, ASmallerPastSizeKeepsTheResultsStoredLast) {
    ASSERT_TRUE(db.init());
    sql(kStore, R"(INSERT INTO history VALUES
        ('a', 1, 90), ('b', 2, 20), ('a', 3, 30), ('a', 4000000000, 4000000001);)");

    history.sync(dbOperator, 2);
    EXPECT_THAT(rows(), ElementsAre("b|2|20", "a|3|30", "a|4000000000|4000000001"));
    EXPECT_EQ(history.getBqerHistory("a").size(), 2U);
    EXPECT_EQ(history.getBqerHistory("a").getLatest(), BrelBqeResult(4'000'000'000, 4'000'000'001));

    history.sync(dbOperator, 0);
    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_TRUE(history.contains("b") && history.getBqerHistory("b").empty());
}

TEST_F(BqeHistory, WithACorruptStoreResultsLiveInMemory) {
    const std::string garbage(5000, 'x');
    writeFile(kStore, garbage);
    EXPECT_FALSE(db.init());

    history.sync(dbOperator, 2);
    add("a", {10, 1});
    EXPECT_EQ(history.getBqerHistory("a").size(), 1U);
    EXPECT_EQ(logged("DB is not open, could not perform operation:"
                     "[Add operation for bssid:[a] and result:[10][1]]"),
              1U);
    EXPECT_EQ(readFile(kStore), garbage);
}

class BqeAnalysis : public HostTest {
protected:
    static constexpr uint32_t kShort = 60;
    static constexpr uint32_t kLong = 600;

    static BrelBqerQueue queueOf(const std::vector<unsigned>& rates, long age = 0) {
        std::list<BrelBqeResult> results;
        for (const unsigned bps : rates) results.emplace_back(bps, 0);
        if (!results.empty()) results.back().second = epochSeconds() - age;
        return BrelBqerQueue(results);
    }
};

TEST_F(BqeAnalysis, TheLargestBitratesDoNotWrap) {
    const BrelBqerQueue queue =
        queueOf({0, 0, 0, 0, 4'000'000'000, 4'000'000'000, 4'000'000'000, 4'000'000'000});
    EXPECT_EQ(queue.getBqeMean(), 2'000'000'000U);
    EXPECT_EQ(queue.getStdDev(), 2'000'000'000U);
    EXPECT_EQ(BrelBqerQueue::sumBpsAverage({UINT32_MAX, 0}, {1, 0}), uint64_t{1} << 32);
}

TEST_F(BqeAnalysis, ShortTermGoesByTheNewestResult) {
    const struct {
        const char* name;
        BrelBqerQueue queue;
        BrelBqeHistoryAnalysisResult expected;
    } cases[] = {
        {"none", {}, {BQE_HISTORY_EMPTY}},
        {"just young enough", queueOf({1, 101}, kShort), {BQE_HISTORY_GOOD, 101}},
        {"at the threshold", queueOf({900, 100}), {BQE_HISTORY_BAD, 100}},
        {"too old", queueOf({101}, kShort + 1), {BQE_HISTORY_OLD}},
        {"from the future", queueOf({101}, -1), {BQE_HISTORY_OLD}},
    };
    for (const auto& [name, queue, expected] : cases) {
        EXPECT_EQ(BrelBqeShortTermHistoryAnalyzer().analyze(queue, 100, kShort), expected) << name;
    }
}

TEST_F(BqeAnalysis, LongTermNeedsEnoughRecentResultsClearOfTheThreshold) {
    const std::vector<unsigned> fourToSix = {4 * kMbps, 6 * kMbps};
    const BrelBqeHistoryAnalysisResult good{BQE_HISTORY_GOOD, 5 * kMbps};
    const BrelBqeHistoryAnalysisResult bad{BQE_HISTORY_BAD};
    const BrelBqeHistoryAnalysisResult unknown{BQE_HISTORY_INCONCLUSIVE};
    const struct {
        const char* name;
        BrelBqerQueue queue;
        uint32_t threshold;
        BrelBqeHistoryAnalysisResult expected;
    } cases[] = {
        {"none", {}, 1, unknown},
        {"too few", queueOf({5 * kMbps}), 1, unknown},
        {"above", queueOf(fourToSix, kShort), 4 * kMbps - 1, good},
        {"worst at the threshold", queueOf(fourToSix), 4 * kMbps, unknown},
        {"best at the threshold", queueOf(fourToSix), 6 * kMbps, unknown},
        {"below", queueOf(fourToSix, kLong), 6 * kMbps + 1, bad},
        {"too old to pass", queueOf(fourToSix, kShort + 1), kMbps, unknown},
        {"too old to fail", queueOf(fourToSix, kLong + 1), 7 * kMbps, unknown},
        {"deviation above the mean", queueOf({0, 0, 0, 100}), 0, unknown},
    };
    for (const auto& [name, queue, threshold, expected] : cases) {
        EXPECT_EQ(BrelBqeLongTermHistoryAnalyzer().analyze(queue, threshold, 2, kShort, kLong),
                  expected)
            << name;
    }
}

TEST_F(BqeAnalysis, CrowdFiguresCountWhileFreshAndClearOfTheThreshold) {
    const long now = epochSeconds();
    const struct {
        const char* name;
        BrelBqeCrowdInfo info;
        BrelBqeCrowdAnalysisCode expected;
    } cases[] = {
        {"above", {true, now - kLong, 111, 10}, BQE_CROWD_GOOD},
        {"worst at the threshold", {true, now, 110, 10}, BQE_CROWD_INCONCLUSIVE},
        {"best at the threshold", {true, now, 90, 10}, BQE_CROWD_INCONCLUSIVE},
        {"below", {true, now, 89, 10}, BQE_CROWD_BAD},
        {"neither end wraps", {true, now, 50, UINT32_MAX}, BQE_CROWD_INCONCLUSIVE},
        {"too old", {true, now - kLong - 1, 111, 10}, BQE_CROWD_INCONCLUSIVE},
        {"not to be used", {false, now, 111, 10}, BQE_CROWD_INCONCLUSIVE},
    };
    BrelBqeCrowdInfoStore store;
    EXPECT_FALSE(store.getCrowdInfo(kBssid).perform);
    for (const auto& [name, info, expected] : cases) {
        store.setCrowdInfo(kBssid, info);
        EXPECT_EQ(BrelBqeCrowdInfoAnalyzer().analyze(store.getCrowdInfo(kBssid), 100, kLong),
                  expected)
            << name;
    }
}

}  // namespace
