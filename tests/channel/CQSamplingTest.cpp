#include "ChannelTest.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const XmlChanges kCqeOff = {{"CQETimer", 0}};

class Sampling : public ChannelTest {
protected:
    bool isIdle() const {
        return host.loop.timerCount() == 0 && host.initializedDriverCount() == 0;
    }

    void restart(Client& client) {
        sampler->Detach(client.engine.get());
        client.engine->resetCqeResult();
        EXPECT_EQ(sampler->Attach(client.engine.get()), ORV_RET_OK);
    }

    void stop(Client& client) {
        sampler->setCQEState(WLAN_CQE_STOPPED);
        sampler->Detach(client.engine.get());
    }
};
INSTANTIATE_TEST_SUITE_P(Chipsets, Sampling, kEveryChipset);

TEST_P(Sampling, RunsFromTheFirstAttachToTheLastDetach) {
    EXPECT_TRUE(isIdle());
    Client& first = attach();
    runFor(kFirstSample - 1ms);
    EXPECT_THAT(first.news(), IsEmpty());
    runFor(1ms);
    EXPECT_THAT(first.news(), ElementsAre(good()));

    Client& second = attach({{"RSSIAddThreshold", "-30,-30,-30"}});
    EXPECT_EQ(sampler->Detach(first.engine.get()), ORV_RET_OK);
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
             EXPECT_EQ(sampler->Attach(makeClient().engine.get()),
                       GetParam() == CHIPSET_GENERIC ? ORV_RET_OK : ORV_RET_ERROR);
             host.radio.driverAnswers = true;
         }},
    };
    for (const auto& [name, history] : histories) {
        history();
        runFor(2 * kPeriod);
        Client& client = attach();
        runFor(kPeriod);
        EXPECT_THAT(client.news(), ElementsAre(good())) << name;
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
    sampler->replayCachedSample(late.engine.get());
    sample(-95, 10);
    EXPECT_THAT(early.news(), ElementsAre(kDisabled));
    EXPECT_THAT(late.news(), ElementsAre(kDisabled));
    EXPECT_THAT(sampled.news(), ElementsAre(good(), kBadRssi));

    restart(late);
    sampler->Detach(sampled.engine.get());
    runFor(1ms);
    EXPECT_THAT(late.news(), ElementsAre(kDisabled));
    EXPECT_TRUE(isIdle()) << "nobody wants samples";

    restart(late);
    sampler->Detach(late.engine.get());
    EXPECT_TRUE(isIdle());
}

TEST_P(Sampling, ALatecomerCanJudgeTheCachedSampleAtOnce) {
    Client& first = attach();
    sampler->replayCachedSample(first.engine.get());
    EXPECT_THAT(first.news(), IsEmpty());
    sample(-90);

    Client& second = attach();
    sampler->replayCachedSample(second.engine.get());
    EXPECT_THAT(second.news(), ElementsAre(kBadRssi));
}

TEST_P(Sampling, ACallbackMayDetachOrDestroyAnyEngine) {
    Client& first = attach();
    Client& detached = attach();
    Client& destroyed = attach();
    Client& last = attach();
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
        second.engine->resetCqeResult();
    };
    runFor(kFirstSample);
    EXPECT_THAT(second.news(), ElementsAre(good()));
}

TEST_P(Sampling, ACallbackMayResetRestartOrStopItsOwnEngine) {
    Client& client = attach();
    client.onNextOutcome = [&] { client.engine->resetCqeResult(); };
    sample(-50, 2);
    EXPECT_THAT(client.news(), ElementsAre(good())) << "a reset does not repeat the outcome";

    client.engine->resetCqeResult();
    client.onNextOutcome = [&] { restart(client); };
    sample(-50, 3);
    EXPECT_THAT(client.news(), ElementsAre(good(), good())) << "a new attachment does";
    EXPECT_EQ(host.loop.timerCount(), 1U);

    client.engine->resetCqeResult();
    client.onNextOutcome = [&] { stop(client); };
    sample(-50);
    EXPECT_TRUE(isIdle());
}

TEST_P(Sampling, TheSamplerMayGoBeforeItsEngines) {
    Client& client = attach();
    attach(kCqeOff);
    sampler.reset();
    EXPECT_TRUE(isIdle());
    client.engine.reset();
}

TEST_P(Sampling, AFailedReadCostsOneSample) {
    Client& client = attach();
    host.radio.driverAnswers = host.radio.supplicantAnswers = false;
    sample(-50, 2);
    EXPECT_THAT(client.news(), IsEmpty());
    host.radio.driverAnswers = host.radio.supplicantAnswers = true;
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(good()));
}

using AnySampling = Sampling;
INSTANTIATE_TEST_SUITE_P(Chipsets, AnySampling, testing::Values(CHIPSET_TARSK));

TEST_P(AnySampling, AttachingTheOnlyEngineAgainResetsItAndIsRefused) {
    Client& client = attach();
    runFor(kFirstSample);
    EXPECT_EQ(sampler->Attach(client.engine.get()), ORV_RET_ERROR);
    EXPECT_EQ(sampler->Attach(nullptr), ORV_RET_ERROR);
    runFor(kPeriod);
    EXPECT_THAT(client.news(), ElementsAre(good(), good()));
    sampler->Detach(client.engine.get());
    EXPECT_TRUE(isIdle());
}

TEST_P(AnySampling, TheStateFollowsOnlyTheRequestsThatItAllows) {
    constexpr CQEngineState kNotReady = WLAN_CQE_NOT_READY;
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
    const std::pair<const char*, size_t> periodicReadsInFourSeconds[] = {
        {"500", 8}, {"0", 2}, {"-500", 2}, {"soon", 2}, {"99999999999", 0}};
    for (const auto& [property, periodicReads] : periodicReadsInFourSeconds) {
        standin::setProperty("persist.vendor.orv.cqetimer", property);
        attach();
        runFor(4s);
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
    const std::pair<std::optional<std::string>, chipsetType_t> cases[] = {
        {"KIB", CHIPSET_TARSK},
        {std::nullopt, CHIPSET_TARSK},
        {"KIBBLE", CHIPSET_GENERIC},
        {"K", CHIPSET_GENERIC},
        {std::string(91, 'K'), CHIPSET_GENERIC},
    };
    for (const auto& [oem, chipset] : cases) {
        host.resources.chipsetOem = oem;
        makeSampler();
        EXPECT_EQ(sampler->getWlanChipsetType(), chipset) << oem.value_or("unset");
    }
}

TEST_P(AnySampling, AnUnknownChipsetRefusesEveryEngine) {
    host.resources.chipset = chipsetType_t{6};
    makeSampler();
    sampler->setCQEState(WLAN_CQE_READY);
    EXPECT_EQ(sampler->getCQEState(), WLAN_CQE_NOT_READY);
    for (int engines = 0; engines < 2; ++engines) {
        EXPECT_EQ(sampler->Attach(makeClient().engine.get()), ORV_RET_ERROR);
    }
    int payload = -50;
    sampler->notifyObservers(&payload);
    EXPECT_THAT(clients.front().news(), IsEmpty());
    EXPECT_TRUE(isIdle());
}

}  // namespace
