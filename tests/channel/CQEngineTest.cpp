/*
 * Checks how an engine turns signal readings into verdicts. The tests set the simulated signal
 * strength, let the sampler deliver it, and compare what the client has heard since the last look.
 * They cover the thresholds and the range between them, the averaging, the readings that are
 * dropped, and the restart that comes with a new access point or band.
 */
#include "ChannelTest.h"
#include "base/ProfileNames.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using Signal = ChannelTest;
INSTANTIATE_TEST_SUITE_P(Chipsets, Signal, kEveryChipset);

TEST_P(Signal, EachChangeOfTheVerdictIsReportedOnce) {
    const struct {
        const char* name;
        std::vector<int> levels;  // each is held until the average has settled
        Outcomes outcomes;
    } cases[] = {
        {"the add threshold is good", {-75}, {good()}},
        {"below the drop threshold is bad", {-86}, {kBadRssi}},
        {"between the two a first verdict is inconclusive", {-85, -76}, {kUndecided}},
        {"until the signal leaves that range", {-80, -70}, {kUndecided, good()}},
        {"between the two a good verdict stays", {-60, -84}, {good()}},
        {"and so does a bad one", {-99, -76}, {kBadRssi}},
        {"fading and recovery", {-50, -95, 9}, {good(), kBadRssi, good()}},
    };
    for (const auto& [name, levels, outcomes] : cases) {
        // A new client for each case, because an engine's verdict and average carry over from
        // sample to sample.
        Client& client = attach();
        // A constant signal's average may round either way, so one at a threshold is sampled once.
        for (const int rssi : levels) {
            host.radio.rssi = rssi;
            runFor(rssi == -75 || rssi == -85 ? kFirstSample : 15 * kPeriod);
        }
        EXPECT_EQ(client.news(), outcomes) << name;
        clients.clear();
    }
}

TEST_P(Signal, TheAveragingIntervalSetsHowSoonAFadeShows) {
    // From -50 to -95 dBm, the average passes -85 once the old level's share is below 2/9.
    const std::pair<int, int> intervalAndSamples[] = {{5, 3}, {1, 1}, {3600, 15}};
    // A longer interval delays the fade, but not in proportion: 5 takes 3 samples and 3600 takes
    // 15.
    for (const auto& [interval, samples] : intervalAndSamples) {
        Client& client = attach({{"RSSIAveragingInterval", interval}});
        sample(-50);
        // One sample short of the change. For the interval 1 the count is 0, so no time passes
        // here.
        sample(-95, samples - 1);
        EXPECT_THAT(client.news(), ElementsAre(good())) << interval;
        sample(-95);
        EXPECT_THAT(client.news(), ElementsAre(kBadRssi)) << interval;
        clients.clear();
    }
}

TEST_P(Signal, AnImplausibleReadingIsNeitherJudgedNorAveraged) {
    Client& client = attach();
    sample(10);
    sample(-100);
    EXPECT_THAT(client.news(), IsEmpty());
    sample(-90);
    // If these readings entered the average, it would climb from -90 past the add threshold and a
    // good verdict would follow.
    sample(10, 5);
    EXPECT_THAT(client.news(), ElementsAre(kBadRssi));
}

TEST_P(Signal, TheInternetProfileHoldsOnOnlyWhileWifiIsTheDefault) {
    Client& client = attach({}, kInternetProfile);
    // Has the same thresholds and differs only in its profile name, so it shows that a similar
    // name does not get the special treatment.
    Client& namesake = attach({}, "profile-internet2");
    sample(-80);
    EXPECT_THAT(client.news(), ElementsAre(kBadRssi));
    EXPECT_THAT(namesake.news(), ElementsAre(kUndecided));

    client.engine->setDefaultRat(ORV_RAT_WLAN);
    sample(-80);
    // Going from -80 to -90, the average passes -85 once the old level's share is below one half.
    sample(-90, 5);
    const CQEngineOutcome pass =
        GetParam() == CHIPSET_GENERIC ? CQEngineOutcome{CQE_RESULT_GOOD, CQ_CC_NONE} : kGoodMac;
    EXPECT_THAT(client.news(), ElementsAre(pass, kBadRssi));
}

TEST_P(Signal, RoamingStartsAfreshWithTheNewBandsThresholds) {
    Client& client = attach({{"RSSIAddThreshold", "-75,-60,-75"}});
    makeClient().engine.reset();  // takes no other engine's events with it
    sample(-50);
    roamTo(kBssid);
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(good())) << "nothing has changed";

    roamTo(kOtherBssid);
    sample(-70);
    EXPECT_THAT(client.news(), ElementsAre(good()));

    roamTo(kOtherBssid, BAND_5_GHZ);
    // The second add threshold is the one for 5 GHz: -61 misses -60, though it would have met -75.
    sample(-61);
    EXPECT_THAT(client.news(), ElementsAre(kUndecided));

    roamTo(kBssid, BAND_5_GHZ);
    // An average that still held the -61 would need more than this one step to 1 dB below the
    // limit.
    sample(-86);
    EXPECT_THAT(client.news(), ElementsAre(kBadRssi)) << "the old average is gone";
}

using AnySignal = ChannelTest;
INSTANTIATE_TEST_SUITE_P(Chipsets, AnySignal, testing::Values(CHIPSET_GENERIC));

TEST_P(AnySignal, AnUnknownBandOrAnEventWithoutDataChangesNothing) {
    const XmlChanges goodOnBandZero = {{"RSSIAddThreshold", "-75,-40,-40"}};
    roamTo(kBssid, OrvFreqBand{3});
    Client& client = attach(goodOnBandZero);
    // Good only by the first threshold: -50 meets -75 but not -40. The unknown band 3 therefore
    // uses the first value.
    sample(-50);
    roamTo(kBssid, OrvFreqBand{4});
    host.raise(SRM_FREQBAND_CHANGE_EVENT);
    host.raise(SRM_BSSID_CHANGE_EVENT);
    sample(-50);
    EXPECT_THAT(client.news(), ElementsAre(good()));

    roamTo(kBssid, BAND_6_GHZ);
    Client& onSixGhz = attach(goodOnBandZero);
    // The same reading on a known band is held against -40 and falls short.
    sample(-50);
    EXPECT_THAT(onSixGhz.news(), ElementsAre(kUndecided));
}

}  // namespace
