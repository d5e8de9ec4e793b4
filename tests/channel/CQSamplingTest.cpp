/*
 * Checks the life of the sampler: when it runs, whom it tells, and what it reads from the driver.
 * Attaching an engine starts the timer and the driver, samples go out to the attached engines, and
 * the last detach must leave neither timer nor driver behind, which isIdle verifies. Several tests
 * change the attachments from inside a result callback, while a sample is still being handed
 * round. The rest compare states, properties and driver records with tables of expected values.
 */
#include "ChannelTest.h"
#include "channel/WlanRawStats.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A client with this timer value is never judged; it hears kDisabled once for each attachment.
const XmlChanges kCqeOff = {{"CQETimer", 0}};

class Sampling : public ChannelTest {
protected:
    // Both counts belong to the whole host, so a timer or driver left over from an earlier step is
    // noticed too.
    bool isIdle() const {
        return host.loop.timerCount() == 0 && host.initializedDriverCount() == 0;
    }

    // The detach has to come first, as Attach refuses an engine that is still attached. The reset
    // makes the engine forget its verdict, so the next sample is reported even if nothing has
    // changed. Also called from inside callbacks.
    void restart(Client& client) {
        sampler->Detach(client.engine.get());
        client.engine->resetCqeResult();
        EXPECT_EQ(sampler->Attach(client.engine.get()), ORV_RET_OK);
    }

    // Stops while the engine is still attached and detaches it afterwards, so the detach has to
    // cope with a sampler that is already stopped.
    void stop(Client& client) {
        sampler->setCQEState(WLAN_CQE_STOPPED);
        sampler->Detach(client.engine.get());
    }
};
INSTANTIATE_TEST_SUITE_P(Chipsets, Sampling, kEveryChipset);

TEST_P(Sampling, RunsFromTheFirstAttachToTheLastDetach) {
    EXPECT_TRUE(isIdle());
    Client& first = attach();
    // Together with the next step this pins the first sample to exactly 30 ms: nothing one
    // millisecond earlier, a verdict on time.
    runFor(kFirstSample - 1ms);
    EXPECT_THAT(first.news(), IsEmpty());
    runFor(1ms);
    EXPECT_THAT(first.news(), ElementsAre(good()));

    // A limit of -30 dBm is out of reach for the simulated signal, so the second client's verdict
    // differs from the first one's and cannot be mistaken for it.
    Client& second = attach({{"RSSIAddThreshold", "-30,-30,-30"}});
    EXPECT_EQ(sampler->Detach(first.engine.get()), ORV_RET_OK);
    // Detaching twice is an error, and it must not end the sampling that the second engine still
    // needs.
    EXPECT_EQ(sampler->Detach(first.engine.get()), ORV_RET_ERROR);
    runFor(kPeriod);
    EXPECT_THAT(second.news(), ElementsAre(kUndecided));

    EXPECT_EQ(sampler->Detach(second.engine.get()), ORV_RET_OK);
    EXPECT_TRUE(isIdle());
    EXPECT_EQ(sampler->getRawDataCache(), nullptr);
}

TEST_P(Sampling, AStopReallyStopsAndAStartSamplesAgain) {
    Client& client = attach();
    runFor(kPeriod);
    stop(client);
    EXPECT_TRUE(isIdle());

    // The state is made ready again before the engine returns. Its second good verdict, with the
    // signal unchanged, proves that it started afresh.
    sampler->setCQEState(WLAN_CQE_READY);
    EXPECT_EQ(sampler->Attach(client.engine.get()), ORV_RET_OK);
    runFor(kFirstSample);
    EXPECT_THAT(client.news(), ElementsAre(good(), good()));
}

TEST_P(Sampling, ANewEngineHearsAnOutcomeWhateverWasLeftBehind) {
    const std::pair<const char*, std::function<void()>> histories[] = {
        {"the last engine left", [&] { sampler->Detach(attach().engine.get()); }},
        {"CQE is off for the first", [&] { attach(kCqeOff); }},
        {"stopped with an engine attached",
         [&] {
             attach();
             sampler->setCQEState(WLAN_CQE_STOPPED);
         }},
        {"disabled with an engine attached",
         [&] {
             attach();
             sampler->cqeDisable(false);
         }},
        {"the driver did not start",
         [&] {
             host.radio.driverAnswers = false;
             // Only the generic chipset attaches without an answer from the driver; the others
             // report the failure to the caller.
             EXPECT_EQ(sampler->Attach(makeClient().engine.get()),
                       GetParam() == CHIPSET_GENERIC ? ORV_RET_OK : ORV_RET_ERROR);
             host.radio.driverAnswers = true;
         }},
    };
    // The sampler is the same throughout, so each history also builds on what the previous ones
    // left behind.
    for (const auto& [name, history] : histories) {
        history();
        runFor(2 * kPeriod);
        Client& client = attach();
        runFor(kPeriod);
        EXPECT_THAT(client.news(), ElementsAre(good())) << name;
        // Destroying the clients destroys their engines, and that alone has to detach them: no
        // Detach is called for the newest one.
        clients.clear();
        EXPECT_TRUE(isIdle()) << name;
    }
}

TEST_P(Sampling, OnlyEnginesWithCqeOffHearThatItIsOffAndTheyHearNothingElse) {
    Client& early = attach(kCqeOff);
    Client& sampled = attach();
    EXPECT_THAT(early.news(), IsEmpty()) << "not from inside Attach";
    runFor(kPeriod);
    Client& late = attach(kCqeOff);
    // There is a cached sample by now, but a client with CQE off must not be given it.
    sampler->replayCachedSample(late.engine.get());
    sample(-95, 10);
    EXPECT_THAT(early.news(), ElementsAre(kDisabled));
    EXPECT_THAT(late.news(), ElementsAre(kDisabled));
    EXPECT_THAT(sampled.news(), ElementsAre(good(), kBadRssi));

    restart(late);
    sampler->Detach(sampled.engine.get());
    // The notice comes from the loop almost at once, long before the first sample would be due at
    // 30 ms.
    runFor(1ms);
    EXPECT_THAT(late.news(), ElementsAre(kDisabled));
    EXPECT_TRUE(isIdle()) << "nobody wants samples";

    restart(late);
    // Detached before its notice could go out, which must cancel the notice as well; a timer left
    // waiting would fail the check below.
    sampler->Detach(late.engine.get());
    EXPECT_TRUE(isIdle());
}

TEST_P(Sampling, ALatecomerCanJudgeTheCachedSampleAtOnce) {
    Client& first = attach();
    // Nothing has been sampled yet, so the replay has nothing to deliver and stays silent.
    sampler->replayCachedSample(first.engine.get());
    EXPECT_THAT(first.news(), IsEmpty());
    sample(-90);

    Client& second = attach();
    // No time passes between attaching and the verdict, so it can only come from the cached -90.
    sampler->replayCachedSample(second.engine.get());
    EXPECT_THAT(second.news(), ElementsAre(kBadRssi));
}

TEST_P(Sampling, ACallbackMayDetachOrDestroyAnyEngine) {
    Client& first = attach();
    Client& detached = attach();
    Client& destroyed = attach();
    Client& last = attach();
    // Runs while the first sample is being handed round. It removes two engines whose turn is
    // still to come and also the one that is calling, yet the last engine must get its sample. The
    // Client objects stay in the list, so their news can still be read.
    first.onNextOutcome = [&] {
        sampler->Detach(detached.engine.get());
        destroyed.engine.reset();
        first.engine.reset();
    };
    runFor(kPeriod);
    EXPECT_THAT(detached.news(), IsEmpty());
    EXPECT_THAT(destroyed.news(), IsEmpty());
    EXPECT_THAT(last.news(), ElementsAre(good()));
}

TEST_P(Sampling, AnEngineReattachedDuringASampleDoesNotGetItTwice) {
    Client& first = attach();
    Client& second = attach();
    first.onNextOutcome = [&] {
        restart(second);
        sampler->replayCachedSample(second.engine.get());
        // Makes a second delivery visible. Without the reset the engine would stay quiet about an
        // unchanged verdict, and the test would pass even if the sample came twice.
        second.engine->resetCqeResult();
    };
    runFor(kFirstSample);
    EXPECT_THAT(second.news(), ElementsAre(good()));
}

TEST_P(Sampling, ACallbackMayResetRestartOrStopItsOwnEngine) {
    Client& client = attach();
    // The callback runs once only, so the samples after it meet an engine that was reset during
    // its own report.
    client.onNextOutcome = [&] { client.engine->resetCqeResult(); };
    sample(-50, 2);
    EXPECT_THAT(client.news(), ElementsAre(good())) << "a reset does not repeat the outcome";

    client.engine->resetCqeResult();
    client.onNextOutcome = [&] { restart(client); };
    // One verdict comes before the restart and one after it. The callback is used up by then, so
    // there is no third.
    sample(-50, 3);
    EXPECT_THAT(client.news(), ElementsAre(good(), good())) << "a new attachment does";
    // The restart inside the callback must not leave the old timer running beside the new one.
    EXPECT_EQ(host.loop.timerCount(), 1U);

    client.engine->resetCqeResult();
    client.onNextOutcome = [&] { stop(client); };
    sample(-50);
    EXPECT_TRUE(isIdle());
}

TEST_P(Sampling, TheSamplerMayGoBeforeItsEngines) {
    Client& client = attach();
    // Its notice is still waiting when the sampler goes, so the destructor has to cancel that as
    // well as the sampling timer.
    attach(kCqeOff);
    sampler.reset();
    EXPECT_TRUE(isIdle());
    // The engine was never detached by hand; its destructor must not reach for the sampler that is
    // gone.
    client.engine.reset();
}

TEST_P(Sampling, AFailedReadCostsOneSample) {
    Client& client = attach();
    // Both sources fall silent, so that the read fails whichever of them the chipset under test
    // uses.
    host.radio.driverAnswers = host.radio.supplicantAnswers = false;
    sample(-50, 2);
    EXPECT_THAT(client.news(), IsEmpty());
    host.radio.driverAnswers = host.radio.supplicantAnswers = true;
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(good()));
}

using AnySampling = Sampling;
// What follows does not depend on the chipset, so one stands for all of them.
INSTANTIATE_TEST_SUITE_P(Chipsets, AnySampling, testing::Values(CHIPSET_TARSK));

TEST_P(AnySampling, AttachingTheOnlyEngineAgainResetsItAndIsRefused) {
    Client& client = attach();
    runFor(kFirstSample);
    // Refused, but not without effect: the engine forgets its verdict and reports the same one
    // again at the next sample. It stays attached once, so a single Detach is enough to stop
    // everything.
    EXPECT_EQ(sampler->Attach(client.engine.get()), ORV_RET_ERROR);
    EXPECT_EQ(sampler->Attach(nullptr), ORV_RET_ERROR);
    runFor(kPeriod);
    EXPECT_THAT(client.news(), ElementsAre(good(), good()));
    sampler->Detach(client.engine.get());
    EXPECT_TRUE(isIdle());
}

TEST_P(AnySampling, TheStateFollowsOnlyTheRequestsThatItAllows) {
    constexpr CQEngineState kNotReady = WLAN_CQE_NOT_READY;
    // Each row starts from the state that the row before it left, so the order is part of the
    // test. A stop, for instance, is refused when not ready and when ready, but accepted after
    // WLAN_CQE_MAC_HYSTERESIS. The value 9 is ignored.
    const std::pair<CQEngineState, CQEngineState> requestAndResult[] = {
        {WLAN_CQE_ENABLED, kNotReady},
        {WLAN_CQE_STOPPED, kNotReady},
        {WLAN_CQE_READY, WLAN_CQE_READY},
        {WLAN_CQE_STOPPED, WLAN_CQE_READY},
        {kNotReady, WLAN_CQE_READY},
        {WLAN_CQE_ENABLED, WLAN_CQE_ENABLED},
        {WLAN_CQE_READY, WLAN_CQE_ENABLED},
        {CQEngineState{9}, WLAN_CQE_ENABLED},
        {WLAN_CQE_MAC_HYSTERESIS, WLAN_CQE_MAC_HYSTERESIS},
        {WLAN_CQE_ENABLED, WLAN_CQE_MAC_HYSTERESIS},
        {WLAN_CQE_STOPPED, WLAN_CQE_STOPPED},
        {WLAN_CQE_READY, WLAN_CQE_STOPPED},
        {kNotReady, kNotReady},
    };
    for (const auto& [request, result] : requestAndResult) {
        sampler->setCQEState(request);
        EXPECT_EQ(sampler->getCQEState(), result) << request;
    }
}

TEST_P(AnySampling, ThePropertySetsThePeriodAndTheLinkNamesTheInterface) {
    std::vector<std::string> reads;
    host.radio.statistics = [&](const std::string& ifName) {
        reads.push_back(ifName);
        return standin::Bytes();
    };
    // 500 ms gives 4000 / 500 = 8 reads. Zero, a negative number and text fall back to 2 s and
    // give 2. The huge value is taken, so no periodic read falls within the 4 s.
    const std::pair<const char*, size_t> periodicReadsInFourSeconds[] = {
        {"500", 8}, {"0", 2}, {"-500", 2}, {"soon", 2}, {"99999999999", 0}};
    for (const auto& [property, periodicReads] : periodicReadsInFourSeconds) {
        standin::setProperty("persist.vendor.orv.cqetimer", property);
        attach();
        runFor(4s);
        // The extra read is the first sample at 30 ms, which comes whatever the period is. The
        // exchange empties the list for the next case.
        EXPECT_EQ(std::exchange(reads, {}), std::vector<std::string>(1 + periodicReads, "wlan0"))
            << property;
        clients.clear();
    }
    sampler->setWlanInterfaceName("wlan1");
    attach();
    runFor(kFirstSample);
    EXPECT_THAT(reads, ElementsAre("wlan1"));
}

TEST_P(AnySampling, AnotherMakersChipsetIsGeneric) {
    // The name has to match in full: neither a longer name that begins with it nor its first
    // letter will do. With no name set, the chipset type stands.
    const std::pair<std::optional<std::string>, chipsetType_t> cases[] = {
        {"KIB", CHIPSET_TARSK},
        {std::nullopt, CHIPSET_TARSK},
        {"KIBBLE", CHIPSET_GENERIC},
        {"K", CHIPSET_GENERIC},
        {std::string(91, 'K'), CHIPSET_GENERIC},
    };
    for (const auto& [oem, chipset] : cases) {
        host.resources.chipsetOem = oem;
        // The name has changed, so a new sampler is made to look at it.
        makeSampler();
        EXPECT_EQ(sampler->getWlanChipsetType(), chipset) << oem.value_or("unset");
    }
}

// Where each field sits in a driver's record, as the drivers write it.
struct RecordLayout {
    struct Vector {
        WlanRawStats::Counters WlanRawStats::*field;
        size_t offset;
        size_t words;
    };

    size_t size;
    std::pair<uint32_t WlanRawStats::*, size_t> counters[9];
    size_t beaconRssi;
    Vector vectors[5];
};

const RecordLayout kTarskRecord{
    .size = 168,
    .counters = {{&WlanRawStats::counter0, 0},
                 {&WlanRawStats::data_mpdu_rx, 4},
                 {&WlanRawStats::data_mpdu_err_rx, 8},
                 {&WlanRawStats::msdu_overflow_tx, 12},
                 {&WlanRawStats::msdu_enqueue_tx, 16},
                 {&WlanRawStats::mpdu_enqueue_tx, 20},
                 {&WlanRawStats::mpdu_requeued_tx, 24},
                 {&WlanRawStats::MPDU_missed, 144},
                 {&WlanRawStats::MPDU_delivered, 148}},
    .beaconRssi = 140,
    .vectors = {{&WlanRawStats::tx_mcs_counters, 28, 10},
                {&WlanRawStats::tx_bw_counters, 68, 4},
                {&WlanRawStats::rx_mcs_counters, 84, 10},
                {&WlanRawStats::rx_bw_counters, 124, 4},
                {&WlanRawStats::reserved, 152, 4}},
};

const RecordLayout kPelgorRecord{
    .size = 376,
    .counters = {{&WlanRawStats::counter0, 0},
                 {&WlanRawStats::data_mpdu_rx, 360},
                 {&WlanRawStats::data_mpdu_err_rx, 368},
                 {&WlanRawStats::msdu_overflow_tx, 352},
                 {&WlanRawStats::msdu_enqueue_tx, 356},
                 {&WlanRawStats::mpdu_enqueue_tx, 4},
                 {&WlanRawStats::mpdu_requeued_tx, 8},
                 {&WlanRawStats::MPDU_missed, 372},
                 {&WlanRawStats::MPDU_delivered, 364}},
    .beaconRssi = 332,
    .vectors = {{&WlanRawStats::tx_mcs_counters, 12, 32},
                {&WlanRawStats::tx_bw_counters, 140, 8},
                {&WlanRawStats::rx_mcs_counters, 172, 32},
                {&WlanRawStats::rx_bw_counters, 300, 8},
                {&WlanRawStats::reserved, 336, 4}},
};

using DriverRecord = Sampling;
INSTANTIATE_TEST_SUITE_P(Chipsets, DriverRecord,
                         testing::Values(CHIPSET_TARSK, CHIPSET_SULVO, CHIPSET_PELGOR));

TEST_P(DriverRecord, EveryFieldIsReadFromItsOwnPlace) {
    // Two of the three chipsets share one layout; only CHIPSET_PELGOR has its own.
    const RecordLayout& layout = GetParam() == CHIPSET_PELGOR ? kPelgorRecord : kTarskRecord;
    // Each little-endian word of the record tells where it was.
    const auto wordAt = [](size_t offset) { return static_cast<uint32_t>(0x100 + offset / 4); };
    constexpr int32_t kBeaconRssi = -61;
    standin::Bytes record(layout.size);
    for (size_t offset = 0; offset < layout.size; offset += 4) {
        const uint32_t word = wordAt(offset);
        for (size_t byte = 0; byte < 4; ++byte) record[offset + byte] = word >> (8 * byte);
    }
    // Has to follow the loop above, which filled this place too. A negative value shows that the
    // sign survives: -61 is stored as C3 FF FF FF.
    for (size_t byte = 0; byte < 4; ++byte) {
        record[layout.beaconRssi + byte] = static_cast<uint32_t>(kBeaconRssi) >> (8 * byte);
    }
    host.radio.statistics = [&](const std::string&) { return record; };

    attach();
    runFor(kFirstSample);
    ASSERT_TRUE(sampler->isRawDataCacheSet());
    const WlanRawStats& stats =
        static_cast<const TarskCqePayload*>(sampler->getRawDataCache())->stats;
    for (const auto& [field, offset] : layout.counters) {
        EXPECT_EQ(stats.*field, wordAt(offset)) << "the counter at offset " << offset;
    }
    EXPECT_EQ(stats.beacon_rssi, kBeaconRssi);
    for (const auto& [field, offset, words] : layout.vectors) {
        WlanRawStats::Counters expected;
        for (size_t word = 0; word < words; ++word) expected.push_back(wordAt(offset + 4 * word));
        EXPECT_EQ(stats.*field, expected) << "the vector at offset " << offset;
    }
}

TEST_P(AnySampling, AnUnknownChipsetRefusesEveryEngine) {
    host.resources.chipset = chipsetType_t{6};
    makeSampler();
    sampler->setCQEState(WLAN_CQE_READY);
    EXPECT_EQ(sampler->getCQEState(), WLAN_CQE_NOT_READY);
    // Two attempts, so that the refusal is not limited to the first engine.
    for (int engines = 0; engines < 2; ++engines) {
        EXPECT_EQ(sampler->Attach(makeClient().engine.get()), ORV_RET_ERROR);
    }
    int payload = -50;
    // Sends a sample by hand, since no timer will. An engine that was refused must not have stayed
    // on the list of observers.
    sampler->notifyObservers(&payload);
    EXPECT_THAT(clients.front().news(), IsEmpty());
    EXPECT_TRUE(isIdle());
}

}  // namespace
