/*
 * Checks how driver statistics become the outcomes and scores that clients see, and how raw
 * summaries and counters are read and subtracted. Most tests follow one path: set the signal, the
 * air or the counter step that the simulated driver will report, attach a client, let samples
 * pass, then compare what the client collected. Reading `news()` also empties it, so an
 * expectation covers the samples since the last reading. Driver totals belong to the fixtures and
 * go on growing when clients are cleared, so a step must be set before the read that should show
 * it.
 */
#include <bit>
#include <numeric>

#include "ChannelTest.h"
#include "NetlinkBuilder.h"
#include "OrvDriverRecords.h"
#include "base/ProfileNames.h"
#include "channel/CQEOstrel.h"
#include "channel/WlanRawStats.h"

namespace {

using standin::Bytes;
using standin::bytesOf;
using testing::ElementsAre;
using testing::IsEmpty;

// Each sample alone decides how the signal and the MAC layer look.
const XmlChanges kNoSmoothing = {{"MACStatsAveragingAlpha", 1}, {"RSSIAveragingInterval", 1}};

class Congestion : public ChannelTest {
protected:
    static constexpr int kHysteresisSamples = 10;

    // Leaves the client at kBadMac with the air clean again but no clean sample taken yet, so no
    // wait has begun.
    Client& attachAndCongest() {
        Client& client = attach(kNoSmoothing);
        sample(-50, 2);
        radio.setAir(Air::kCongested);
        sample(-50);
        EXPECT_THAT(client.news(), ElementsAre(kGoodMac, kBadMac));
        radio.setAir(Air::kClean);
        return client;
    }

    // Clean air from now on, with no hysteresis timer running yet.
    void expectRecoveryAfterAWholeWait(Client& client) {
        // The empty list also covers samples that a test took before calling, because news piles
        // up until it is read.
        sample(-50, kHysteresisSamples);
        EXPECT_THAT(client.news(), IsEmpty());
        sample(-50, 2);
        EXPECT_THAT(client.news(), ElementsAre(kGoodMac));
    }
};
INSTANTIATE_TEST_SUITE_P(Chipsets, Congestion,
                         testing::Values(CHIPSET_OSTREL, CHIPSET_TARSK, CHIPSET_SULVO,
                                         CHIPSET_PELGOR));

TEST_P(Congestion, RecoveryWaitsAndARelapseStartsTheWaitOver) {
    Client& client = attachAndCongest();
    // Eight clean samples leave the wait two short. If the relapse did not cancel it, the old
    // timer would run out among the ten samples that must stay quiet.
    sample(-50, kHysteresisSamples - 2);
    radio.setAir(Air::kCongested);
    sample(-50);
    radio.setAir(Air::kClean);
    expectRecoveryAfterAWholeWait(client);
}

TEST_P(Congestion, TimeWithAWeakSignalDoesNotCountTowardsRecovery) {
    Client& client = attachAndCongest();
    sample(-50, 2);
    // Twenty weak samples are twice the wait, so a timer that ran on through them would expire
    // here and the helper would find news.
    sample(-82, 2 * kHysteresisSamples);
    expectRecoveryAfterAWholeWait(client);
}

TEST_P(Congestion, RoamingEndsTheWait) {
    Client& client = attachAndCongest();
    sample(-50, 2);
    roamTo(kOtherBssid);
    EXPECT_EQ(host.loop.timerCount(), 1U);
    // One sample is enough now, where the wait would have asked for ten.
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(kGoodMac));
}

TEST_P(Congestion, ItOutranksAWeakSignalAsTheReason) {
    Client& client = attach(kNoSmoothing);
    sample(-90, 2);
    radio.setAir(Air::kCongested);
    sample(-90);
    EXPECT_THAT(client.news(), ElementsAre(kBadRssi, kBadMac));
}

using Stats = BrelTagCsrSummaryStatsInfo;

// Appends a type byte, a length byte that counts bytes and not words, and the words themselves.
// Four words give length 16, and the single length byte has room for 63 words at most.
void addElement(Bytes& summary, uint8_t type, const std::vector<uint32_t>& words) {
    summary.push_back(type);
    summary.push_back(words.size() * sizeof(uint32_t));
    for (const uint32_t word : words) std::ranges::copy(bytesOf(word), std::back_inserter(summary));
}

// A whole summary in which counter n holds n + 1, with the types that `typeOf` gives its fields.
Bytes countingSummary(const std::function<uint8_t(size_t field)>& typeOf) {
    Bytes summary;
    uint32_t next = 1;
    for (size_t field = 0; field < 15; ++field) {
        // Fields 0, 1, 2 and 5 have four words and the other eleven have one, which makes 4 * 4 +
        // 11 = 27 counters. Field 3 therefore starts at counter 12.
        std::vector<uint32_t> words(field <= 2 || field == 5 ? 4 : 1);
        for (uint32_t& word : words) word = next++;
        addElement(summary, typeOf(field), words);
    }
    return summary;
}

// Gives nothing for a refused summary. The parser gets a bare pointer without a size, so it has to
// find the end from the elements themselves.
std::optional<Stats> parse(const Bytes& summary) {
    // On the heap, where a sanitizer sees a write beyond the end.
    const auto stats = std::make_unique<Stats>();
    const auto* bytes = reinterpret_cast<const char*>(summary.data());
    if (CQEOstrel::parseMacStatsTLV(bytes, stats.get()) != ORV_RET_OK) return std::nullopt;
    return *stats;
}

TEST(OstrelSummary, ThePositionOfAnElementPicksItsCounters) {
    Stats expected;
    std::iota(expected.counters.begin(), expected.counters.end(), 1);
    EXPECT_EQ(parse(countingSummary([](size_t field) { return field + 1; }))->counters,
              expected.counters);
    EXPECT_EQ(parse(countingSummary([](size_t) { return 1; }))->counters, expected.counters)
        << "a per-class type in a one-word field";

    // Type 0 from the fourth field on ends the summary without an error. The three four-word
    // fields before it fill counters 0 to 11, and the rest must read zero although nonzero words
    // follow in the buffer.
    Bytes endedEarly = countingSummary([](size_t field) { return field < 3 ? field + 1 : 0; });
    std::fill(expected.counters.begin() + 12, expected.counters.end(), 0);
    EXPECT_EQ(parse(endedEarly)->counters, expected.counters);
}

TEST(OstrelSummary, AWrongLengthOrAnUnknownTypeIsRefused) {
    // Types 1 to 15 were accepted above, so 16 in the last field is the first unknown one.
    EXPECT_FALSE(parse(countingSummary([](size_t field) { return field == 14 ? 16 : 1; })));
    EXPECT_FALSE(parse(countingSummary([](size_t) { return 200; })));
    // Type 1 is known, so here the length is at fault: the first field takes 16 bytes. Nothing
    // follows this header, so the refusal must come before a value is read.
    EXPECT_FALSE(parse({1, 255}));
    EXPECT_FALSE(parse({1, 4, 0, 0, 0, 0, 0}));
}

TEST(CounterWrap, TheStepToZeroIsNotCounted) {
    Stats before;
    Stats after;
    // From 65535 to 10 a wrapping 16-bit counter takes 11 steps, one to zero and ten more. The
    // subtraction gives 10, the value after the wrap.
    before[Stats::RETRY] = 65535;
    after[Stats::RETRY] = 10;
    EXPECT_EQ((after - before)[Stats::RETRY], 10U);

    // The same holds at 32 bits, where UINT32_MAX to 5 gives 5 and not 6. A counter that did not
    // fall is subtracted plainly: 7 - 3 = 4.
    const WlanRawStats delta = WlanRawStats{.MPDU_missed = 5, .tx_mcs_counters = {7, 9}} -
                               WlanRawStats{.MPDU_missed = UINT32_MAX, .tx_mcs_counters = {3}};
    EXPECT_EQ(delta.MPDU_missed, 5U);
    EXPECT_EQ(delta.dumpTxMCSCounters(), "tx_mcs_counters[0-2] ->[4,0,]");
}

// A driver whose counters advance by `interval` with each read, spread over two traffic classes.
class Ostrel : public ChannelTest {
protected:
    struct Counts {
        uint32_t retries = 0;
        uint32_t multipleRetries = 0;
        uint32_t sent = 0;
        uint32_t failed = 0;
    };

    Ostrel() {
        host.radio.statistics = [this](const std::string&) {
            const auto classes = [](uint32_t& total, uint32_t step) {
                total += step;
                // The halves add up to the total even when it is odd: 3 becomes 1 and 2. The
                // estimator has to sum the classes to see the whole count.
                return std::vector<uint32_t>{total / 2, 0, 0, total - total / 2};
            };
            Bytes summary;
            addElement(summary, 1, classes(totals.retries, interval.retries));
            addElement(summary, 2, classes(totals.multipleRetries, interval.multipleRetries));
            addElement(summary, 3, classes(totals.sent, interval.sent));
            // Elements count by position, so these two zero fields are needed to bring the
            // failures to the sixth place.
            addElement(summary, 4, {0});
            addElement(summary, 5, {0});
            addElement(summary, 6, classes(totals.failed, interval.failed));
            return summary;
        };
    }

    Counts interval;
    Counts totals;
};
INSTANTIATE_TEST_SUITE_P(Chipsets, Ostrel, testing::Values(CHIPSET_OSTREL));

TEST_P(Ostrel, TheMetricUsesTheModelForTheSignalStrength) {
    // The cases come in pairs on either side of a limit. In the first pair just the multiple
    // retries rise, from 68 to 78. In the failure pair sent and failed add up to 100 while the
    // failed part goes from 38 to 40.
    const struct {
        const char* name;
        int rssi;
        Counts interval;
        bool bad;
    } cases[] = {
        {"retries and multiple retries: 0.34 of 0.35", -60, {100, 68, 100, 0}, false},
        {"0.36 of 0.35", -60, {100, 78, 100, 0}, true},
        {"failures: 0.34 of 0.35", -60, {0, 0, 62, 38}, false},
        {"0.36 of 0.35", -60, {0, 0, 60, 40}, true},
        {"a weak signal weighs retries more: 0.39 of 0.4", -70, {50, 42, 100, 0}, false},
        {"0.41 of 0.4", -70, {50, 47, 100, 0}, true},
        {"too few frames to judge", -60, {0, 0, 0, 2}, false},
        {"just enough", -60, {0, 0, 0, 3}, true},
    };
    for (const auto& [name, rssi, counts, bad] : cases) {
        interval = counts;
        Client& client = attach(kNoSmoothing);
        sample(rssi);
        EXPECT_THAT(client.news(), ElementsAre(kGoodMac)) << name << ", during the cold start";
        sample(rssi);
        EXPECT_EQ(client.news(), bad ? Outcomes{kBadMac} : Outcomes{}) << name;
        // The next case needs a client that has reported nothing and goes through its own cold
        // start.
        clients.clear();
    }
}

TEST_P(Ostrel, TheAverageRidesOutOneBadInterval) {
    interval = {.sent = 100};
    Client& client = attach();
    sample(-50, 2);
    // Assigning a whole `Counts` also clears `sent`, so every frame of this interval fails. With
    // the default averaging, the two good samples before it still outweigh the first such
    // interval.
    interval = {.failed = 100};
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(kGoodMac));
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(kBadMac));
}

TEST_P(Ostrel, ASampleAfterTheDriverRestartedItsCountersIsDropped) {
    interval = {.sent = 100, .failed = 1};
    Client& client = attach(kNoSmoothing);
    sample(-50, 3);
    client.news();
    // With a zero step the next read returns these totals as they stand, below the earlier ones:
    // `sent` falls from hundreds to 1, then from 1 to 0.
    for (const Counts restarted : {Counts{.sent = 1}, Counts{}}) {
        totals = restarted;
        interval = {};
        // Makes the engine report even an unchanged outcome again, as the last expectation shows.
        // Without it, silence would not prove that the sample was dropped.
        client.engine->resetCqeResult();
        sample(-50);
        EXPECT_THAT(client.news(), IsEmpty());
    }
    interval = {.sent = 100};
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(kGoodMac));
}

// A driver whose counters advance by `interval` with each read, on an interface that receives
// `bytesPerInterval` meanwhile.
class Tarsk : public ChannelTest {
protected:
    using Counts = orvCQETarskRawStats_t;

    // 20 errors beside 30 good frames are a rate of 20 / 50 = 0.4.
    static constexpr Counts kCorrupted{.data_mpdu_rx = 30, .data_mpdu_err_rx = 20};

    Tarsk() {
        host.radio.statistics = [this](const std::string&) {
            // Seen as an array of words, the record can advance all its counters in one step.
            // `bit_cast` compiles only while both sizes match, and an overflowing total wraps to
            // zero as unsigned arithmetic does.
            auto words = std::bit_cast<std::array<uint32_t, sizeof(Counts) / 4>>(interval);
            std::ranges::transform(words, mTotals, mTotals.begin(), std::plus());
            auto record = std::bit_cast<Counts>(mTotals);
            // The signal is a level and not a counter, so it replaces the sum.
            record.beacon_rssi = host.radio.rssi;
            return bytesOf(record);
        };
        host.netlink = [this](int, std::span<const uint8_t> request) {
            receivedBytes += bytesPerInterval;
            return standin::NetlinkBuilder(request).link("wlan0", receivedBytes).bytes();
        };
    }

    // The outcomes of an RSSI-only first sample and of one interval.
    Outcomes judge(const Counts& counts, const XmlChanges& changes = {}) {
        // With the earlier clients gone, `clients.front()` is the one attached here, which a
        // caller may go on using.
        clients.clear();
        interval = counts;
        Client& client = attach(changes);
        sample(-50);
        return client.news();
    }

    Counts interval;
    uint32_t bytesPerInterval = 0;
    uint32_t receivedBytes = 0;

private:
    std::array<uint32_t, sizeof(Counts) / 4> mTotals{};
};
INSTANTIATE_TEST_SUITE_P(Chipsets, Tarsk, testing::Values(CHIPSET_TARSK));

TEST_P(Tarsk, EachErrorRateCountsWithinItsFrameLimitsOnASlowLink) {
    // Drops are divided by the queued frames, the other errors by errors plus successes: 1 dropped
    // of 3 queued is bad, and so is 4 / (1 + 4) requeued. Exactly a quarter missed, 25 / 100,
    // still passes. The first bin of a histogram counts as slow or narrow. A tie, 6 against 3 + 3,
    // is still slow, 5 against 6 is fast, and an empty histogram is slow.
    const struct {
        const char* name;
        Counts interval;
        bool bad;
    } cases[] = {
        {"idle", {}, false},
        {"corrupted", kCorrupted, true},
        {"corrupted, rarely", {.data_mpdu_rx = 71, .data_mpdu_err_rx = 29}, false},
        {"corrupted, too few tried", {.data_mpdu_err_rx = 10}, false},
        {"corrupted, but enough arrive", {.data_mpdu_rx = 100, .data_mpdu_err_rx = 100}, false},
        {"corrupted, but fast", {.data_mpdu_err_rx = 20, .rx_mcs_counters = {5, 3, 3}}, false},
        {"corrupted, but wide", {.data_mpdu_err_rx = 20, .rx_bw_counters = {5, 0, 0, 6}}, false},
        {"corrupted, half slow", {.data_mpdu_err_rx = 20, .rx_mcs_counters = {6, 3, 3}}, true},
        {"corrupted, sending fast", {.data_mpdu_err_rx = 20, .tx_mcs_counters = {0, 9}}, true},
        {"missed", {.MPDU_missed = 30, .MPDU_delivered = 79}, true},
        {"missed, rarely", {.MPDU_missed = 25, .MPDU_delivered = 75}, false},
        {"missed, too few expected", {.MPDU_missed = 10}, false},
        {"missed, but enough arrive", {.MPDU_missed = 80, .MPDU_delivered = 80}, false},
        {"dropped", {.msdu_overflow_tx = 1, .msdu_enqueue_tx = 3}, true},
        {"dropped, rarely", {.msdu_overflow_tx = 9, .msdu_enqueue_tx = 100}, false},
        {"dropped, too few queued", {.msdu_overflow_tx = 2, .msdu_enqueue_tx = 2}, false},
        {"requeued", {.mpdu_enqueue_tx = 1, .mpdu_requeued_tx = 4}, true},
        {"requeued, rarely", {.mpdu_enqueue_tx = 31, .mpdu_requeued_tx = 69}, false},
        {"requeued, too few tried", {.mpdu_requeued_tx = 4}, false},
        {"requeued, but enough leave", {.mpdu_enqueue_tx = 300, .mpdu_requeued_tx = 900}, false},
        {"requeued, but fast", {.mpdu_requeued_tx = 9, .tx_mcs_counters = {0, 1}}, false},
        {"requeued, but wide", {.mpdu_requeued_tx = 9, .tx_bw_counters = {0, 1}}, false},
    };
    for (const auto& [name, counts, bad] : cases) {
        EXPECT_EQ(judge(counts), (bad ? Outcomes{kGoodMac, kBadMac} : Outcomes{kGoodMac})) << name;
    }
    EXPECT_THAT(judge({.data_mpdu_err_rx = 20, .rx_mcs_counters = {0, 9}}, {{"RX_MCS_THR", 10}}),
                ElementsAre(kGoodMac, kBadMac))
        << "a threshold beyond the histogram makes every modulation slow";
}

TEST_P(Tarsk, AChangedOutcomeLeavesItsFiguresWithTheHost) {
    judge({.data_mpdu_rx = 30,
           .data_mpdu_err_rx = 20,
           .msdu_overflow_tx = 1,
           .msdu_enqueue_tx = 10,
           .mpdu_enqueue_tx = 8,
           .mpdu_requeued_tx = 2,
           .MPDU_missed = 3,
           .MPDU_delivered = 7});
    EXPECT_TRUE(host.srm.hasLogPkt);
    // The four rates in order are corrupted 20 / 50 = 0.4, missed 3 / 10 = 0.3, dropped 1 / 10 =
    // 0.1 and requeued 2 / 10 = 0.2. They all differ, so swapped fields would show.
    EXPECT_THAT(host.srm.logPkt, testing::FieldsAre(0, testing::Each(0), -50, 0.4, 0.3, 0.1, 0.2));
}

TEST_P(Tarsk, EnoughThroughputExcusesErrors) {
    // A fifth of the first interval's 1.97 seconds' throughput goes into the average.
    bytesPerInterval = 1'240'000;
    EXPECT_THAT(judge(kCorrupted), ElementsAre(kGoodMac, kBadMac)) << "bytes are not counted";
    standin::setVendorEnhancedInfo(1);
    EXPECT_THAT(judge(kCorrupted), ElementsAre(kGoodMac));
    // 1,240,000 bytes in 1.97 s are 5.04 Mbit/s, and a fifth of that is 1.007 Mbit/s. 1,220,000
    // bytes come to 0.991 Mbit/s, so the two amounts lie closely on either side of 1 Mbit/s.
    bytesPerInterval = 1'220'000;
    EXPECT_THAT(judge(kCorrupted), ElementsAre(kGoodMac, kBadMac));
}

TEST_P(Tarsk, NeitherAnEmptyIntervalNorACounterResetSpoilsTheThroughput) {
    standin::setVendorEnhancedInfo(1);
    receivedBytes = 1'000'000;
    Client& client = attach(kNoSmoothing);
    sample(-50);
    // The same sample once more makes an interval of no length, over which no rate can be worked
    // out.
    sampler->replayCachedSample(client.engine.get());
    // The byte counter falls from 1,000,000 to 0. Taken as an unsigned difference, that would look
    // like a huge throughput and excuse the errors.
    receivedBytes = 0;
    interval = kCorrupted;
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(kGoodMac, kBadMac));
}

TEST_P(Tarsk, SumsBeyondThirtyTwoBitsStartTheEstimateAfresh) {
    constexpr uint32_t kHalf = 0x8000'0000;
    constexpr const char* kRxBad = "rx_bad = true";
    constexpr const char* kOverflow = "Mac stats overflow detected. Reset the stats";
    // Each value fits in 32 bits but the sums do not: 50 + (UINT32_MAX - 9) is 2^32 + 40, and
    // twice kHalf + 9 is 2^32 + 18. In the third case the receiving side is judged before the
    // sending histogram overflows, so its verdict is logged first.
    const std::pair<Counts, std::vector<const char*>> cases[] = {
        {{.data_mpdu_rx = 50, .data_mpdu_err_rx = UINT32_MAX - 9}, {kOverflow}},
        {{.data_mpdu_err_rx = 20, .rx_mcs_counters = {0, kHalf + 9, kHalf + 9}}, {kOverflow}},
        {{.data_mpdu_err_rx = 20, .tx_bw_counters = {0, kHalf + 9, kHalf + 9}},
         {kRxBad, kOverflow}},
    };
    for (const auto& [counts, lines] : cases) {
        clearLog();
        EXPECT_THAT(judge(counts), ElementsAre(kGoodMac));
        std::vector<testing::Matcher<std::string>> told;
        for (const char* line : lines) told.push_back(testing::HasSubstr(line));
        EXPECT_THAT(loggedLines({kRxBad, kOverflow}), testing::ElementsAreArray(told));
        interval = kCorrupted;
        // The corrupted step would give kBadMac if this interval were judged, so kBadRssi shows
        // that the signal alone decided.
        sample(-86);
        EXPECT_THAT(clients.front().news(), ElementsAre(kBadRssi)) << "a first sample again";
    }
}

TEST_P(Tarsk, WithoutAClockTheSignalAloneDecides) {
    standin::setClockFailing(true);
    EXPECT_THAT(judge(kCorrupted), ElementsAre(kGoodMac));
}

TEST_P(Tarsk, ASignalThatCannotBeAveragedIsBad) {
    Client& client = attach();
    // An averaging interval of 0 must give kBadRssi although -50 is otherwise a good signal.
    // Fields left out of the braces become zero, so the timer has to be named too.
    client.parameters.copyCqeAndsf({.RSSIAveragingInterval = 0, .CQETimer = 2});
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(kBadRssi));
}

TEST_P(Tarsk, TheMultiLinkProfileScoresTheFirstSampleByItsSignal) {
    // Scores run from -35 down to -95. One step beyond either end gives 0 and kBadRssi, so a
    // signal can also be too strong.
    const struct {
        int rssi;
        int score;
        CQEngineOutcome outcome;
    } cases[] = {{-34, 0, kBadRssi},  {-35, 20, kGoodMac}, {-64, 20, kGoodMac}, {-65, 18, kGoodMac},
                 {-78, 16, kGoodMac}, {-95, 10, kGoodMac}, {-96, 0, kBadRssi}};
    for (const auto& [rssi, score, outcome] : cases) {
        host.radio.rssi = rssi;
        Client& link = attach({}, kTolvProfile);
        Client& agent = attach();
        // Stops after the RSSI-only sample, where `sample` would go on into an interval.
        runFor(kFirstSample);
        EXPECT_THAT(link.scores, ElementsAre(score)) << rssi;
        EXPECT_THAT(link.news(), ElementsAre(outcome)) << rssi;
        EXPECT_THAT(agent.scores, IsEmpty());
        clients.clear();
    }
}

TEST_P(Tarsk, LaterScoresAddTheMacLayerAndTheThroughput) {
    // The first score is the 20 for a signal of -50. Against the 40 of an idle link, fast
    // modulation adds 10 and traffic 50, while a rate of 1 / 4 costs 1 point, 45 / 100 costs 3 and
    // a hopeless rate 5. In the last case the sum overflows and no second score comes.
    const struct {
        const char* name;
        Counts interval;
        std::vector<int> scores;
    } cases[] = {
        {"idle counts as slow", {}, {20, 40}},
        {"fast", {.tx_mcs_counters = {0, 1}, .rx_mcs_counters = {0, 1}}, {20, 50}},
        {"any traffic", {.reserved = {0, 1}}, {20, 90}},
        {"a hopeless error rate", kCorrupted, {20, 35}},
        {"one half way there", {.msdu_overflow_tx = 45, .msdu_enqueue_tx = 100}, {20, 37}},
        {"one at its threshold", {.MPDU_missed = 1, .MPDU_delivered = 3}, {20, 39}},
        {"too much traffic to count", {.reserved = {UINT32_MAX - 9, 50}}, {20}},
    };
    for (const auto& [name, counts, scores] : cases) {
        interval = counts;
        Client& link = attach({}, kTolvProfile);
        sample(-50);
        EXPECT_EQ(link.scores, scores) << name;
        clients.clear();
    }
}

TEST_P(Tarsk, TheThroughputScoreFadesOnAnIdleLink) {
    interval = {.reserved = {1}};
    Client& link = attach({}, kTolvProfile);
    sample(-50);
    interval = {};
    // The replayed sample must not cost the average a fifth, or the scores below would come one
    // sample earlier.
    sampler->replayCachedSample(link.engine.get());
    link.scores.clear();
    // The average starts at 0.2 * 10^9 / 1970, and loses a fifth with each sample.
    sample(-50, 52);
    // After 41 idle samples 101,523 * 0.8^41 is about 10.8, which still earns the full 50 points
    // on top of the idle 40. The next averages, 8.6 and 6.9, earn 43 and 34, five points per unit
    // rounded down.
    EXPECT_THAT(std::span(link.scores).subspan(40, 3), ElementsAre(90, 83, 74));
    // After 51 samples the average is about 1.16 and earns 5 points. After 52 it is 0.93, below 1,
    // and earns nothing.
    EXPECT_THAT(std::span(link.scores).last(2), ElementsAre(45, 40));
}

}  // namespace
