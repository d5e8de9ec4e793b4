/*
 * Drives the bandwidth estimation from start to report with a simulated kernel counter, simulated
 * servers and simulated time. Clients with different thresholds share one estimator, which goes
 * through a connectivity check, passive sampling, a download, the posting of its findings and the
 * report. Several sources can answer earlier, such as stored results, the crowd's figures or the
 * user's own traffic. The later fixtures repeat these paths while clients leave, access points
 * change and callbacks call back in. Exact times are part of the expectations, so a changed delay
 * shows up as a failure.
 */
#include <random>

#include "bitrate/EstimationTest.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"

namespace {

using standin::Bytes;
using testing::AllOf;
using testing::ElementsAre;
using testing::Field;
using testing::Ge;
using testing::IsEmpty;
using testing::Le;
using testing::SizeIs;

// Both matchers ask for exactly one result and, as equality covers the whole Result, for one that
// carries no measured rate.
const auto kForcedPass = ElementsAre(Result{RESULT_FORCE_STOPPED_AND_PASSED});
const auto kForcedFailure = ElementsAre(Result{RESULT_FORCE_STOPPED_AND_FAILED});

constexpr uint8_t kHasCrowdFigures = ICD_HAS_THROUGHPUT | ICD_HAS_THROUGHPUT_DEVIATION;

auto exactly(unsigned long bps) {
    return ElementsAre(Result{RESULT_MEASURED, bps});
}

// Polling sees the end of a download late, so a measurement errs on the slow side.
auto about(double bps) {
    // For 4 Mbit/s the accepted range is 3.2 to 4.08 Mbit/s.
    return ElementsAre(AllOf(Field(&Result::kind, RESULT_MEASURED),
                             Field(&Result::bps, AllOf(Ge(bps * 0.8), Le(bps * 1.02)))));
}

// A message of `size` zero bytes with these fields laid over them.
Bytes layout(size_t size, const std::map<size_t, std::string>& texts,
             const std::map<size_t, uint32_t>& numbers = {}) {
    // Bytes that no field covers must be zero in the message too, so comparing with this also
    // catches stray data. Numbers are four bytes in the host's order, and the offsets must lie
    // inside the size.
    Bytes bytes(size);
    for (const auto& [offset, text] : texts) std::ranges::copy(text, &bytes[offset]);
    for (const auto& [offset, number] : numbers) std::memcpy(&bytes[offset], &number, 4);
    return bytes;
}

// Each way in which an estimation can come to a result.
using Roads = EstimationTest;

TEST_F(Roads, ADownloadIsRequestedMeasuredPostedAndThenReported) {
    // The measured 4 Mbit/s lies between the two thresholds, so one client passes and the other
    // fails on the same measurement.
    Client& modest = addClient(2 * kMbit);
    Client& demanding = addClient(8 * kMbit);
    EXPECT_EQ(modest.start(), BQE_START_OK);
    EXPECT_EQ(demanding.start(), BQE_START_JOINED);

    runUntilSent(REQUEST_POST_FINDINGS);
    // Simulated time has not moved since the findings were sent, so this is the very time that the
    // message must carry.
    const uint32_t postedAt = epochSeconds();
    // The report follows the post after exactly 2 s, hence the step to 1999 ms and then one more.
    runFor(1999ms);
    EXPECT_THAT(modest.results, IsEmpty());
    runFor(1ms);
    ASSERT_THAT(modest.results, about(4 * kMbit));
    EXPECT_EQ(demanding.results, modest.results);
    EXPECT_EQ(host.loop.timerCount(), 0U);

    ASSERT_THAT(sentIds(), ElementsAre(REQUEST_CONNECTIVITY_CHECK, REQUEST_START_ACTIVE_PROBE,
                                       REQUEST_STOP_ACTIVE_PROBE, REQUEST_POST_FINDINGS));
    const auto& messages = host.reports.messages;
    const uint32_t kbps = modest.results[0].bps / 1000;
    // The messages are compared byte by byte, because the position of each field is part of the
    // contract with the receiver.
    EXPECT_EQ(
        messages[0].payload,
        layout(292, {{0, policy().icd.ICD_URI}, {128, policy().icd.ICD_HTTP_URI}, {256, kBssid}},
               {{284, 4}, {288, 1}}));
    EXPECT_EQ(messages[1].payload,
              layout(291, {{0, kBssid}, {25, policy().bqe.URI}, {281, "0.90"}}));
    EXPECT_EQ(messages[3].payload, layout(164, {{0, kBssid}, {25, policy().bqe.PostURI}},
                                          {{156, kbps}, {160, postedAt}}));
}

TEST_F(Roads, ARecentResultAnswersAtOnceEvenAfterARestart) {
    const std::vector<Result> measured = estimate();
    // The result has to come from the store, as the restarted library has nothing in memory.
    restartLibrary();
    Client& modest = startClient(2 * kMbit);
    Client& demanding = startClient(8 * kMbit);
    runFor(0s);
    EXPECT_EQ(modest.results, measured);
    EXPECT_THAT(demanding.results, IsEmpty());

    // The stored 4 Mbit/s pass a threshold of 2 but not one of 8, so the demanding client needs a
    // new download. The new speed shows which rate it was given.
    kernel.setDownloadSpeed(kMbit);
    runFor(1min);
    EXPECT_EQ(modest.results, measured);
    EXPECT_THAT(demanding.results, about(kMbit));
}

TEST_F(Roads, ALongHistoryPassesAtOnceAndFailsOnlyAfterSampling) {
    // The mean of the seven rates is 35 / 7 = 5 Mbit/s, which passes the modest client at once.
    // The demanding one is failed after 6 s with no rate and no download.
    giveHistory({5 * kMbit, 5 * kMbit, 5 * kMbit, 5 * kMbit, 5 * kMbit, 4 * kMbit, 6 * kMbit}, 4h);
    Client& modest = startClient(2 * kMbit);
    Client& demanding = startClient(8 * kMbit);
    runFor(4s);
    EXPECT_THAT(modest.results, exactly(5 * kMbit));
    EXPECT_THAT(demanding.results, IsEmpty());
    runFor(2s);
    EXPECT_THAT(demanding.results, kForcedFailure);
    EXPECT_EQ(sentCount(REQUEST_START_ACTIVE_PROBE), 0U);
}

TEST_F(Roads, TheCrowdPassesAtOnceAndFailsOnlyAfterSampling) {
    // The crowd's 5000 kbit/s become 5 Mbit/s. A client that fails by them hears that rate, unlike
    // one that fails by the history, which gets a forced failure.
    answers.figures = {
        .flags = kHasCrowdFigures, .throughputKbps = 5000, .throughputDeviationKbps = 1000};
    Client& modest = startClient(2 * kMbit);
    Client& demanding = startClient(8 * kMbit);
    runFor(4s);
    EXPECT_THAT(modest.results, exactly(5 * kMbit));
    EXPECT_THAT(demanding.results, IsEmpty());
    runFor(2s);
    EXPECT_THAT(demanding.results, exactly(5 * kMbit));
    EXPECT_EQ(sentCount(REQUEST_START_ACTIVE_PROBE), 0U);
}

TEST_F(Roads, TheUsersTrafficPassesAndCountsForNothingElse) {
    kernel.setTraffic(3 * kMbit);
    kernel.setDownloadSpeed(kMbit);
    Client& modest = startClient(2 * kMbit);
    Client& demanding = startClient(8 * kMbit);
    runUntilSent(REQUEST_START_ACTIVE_PROBE);
    EXPECT_THAT(modest.results, about(3 * kMbit));

    // The traffic stops before the download, otherwise it would count towards the measured rate.
    kernel.setTraffic(0);
    runFor(1min);
    EXPECT_THAT(demanding.results, about(kMbit));
    // The passive 3 Mbit/s must not have been kept as a result, so a later estimation still gives
    // the download's 1 Mbit/s.
    EXPECT_THAT(estimate(), about(kMbit));
}

TEST_F(Roads, AnAccessPointWithoutInternetFailsEverybody) {
    // The check's verdict has to be switched on for this. The user's traffic keeps flowing and
    // must not rescue a client from a failed or unanswered check.
    policy().icd.ICD_Disabled = false;
    kernel.setTraffic(kMbit);
    for (const auto check : std::vector<std::optional<OrvIcdHttpResult>>{
             ICD_HTTP_BLACKLIST, ICD_HTTP_FAILED, std::nullopt}) {
        answers.check = check;
        Client& other = startClient(8 * kMbit);
        EXPECT_THAT(estimate(), kForcedFailure);
        EXPECT_THAT(other.results, kForcedFailure);
        EXPECT_EQ(host.loop.timerCount(), 0U);
    }
    EXPECT_EQ(sentCount(REQUEST_START_ACTIVE_PROBE), 0U);
}

TEST_F(Roads, TheHostMayDecideTheDownloadOrLeaveItUnanswered) {
    answers.download = JRTT_STOP_AND_PASS;
    EXPECT_THAT(estimate(), kForcedPass);
    answers.download = JRTT_STOP_AND_FAIL;
    EXPECT_THAT(estimate(), kForcedFailure);
    // A download that the host decides in its answer is over already, so no stop is sent for it.
    EXPECT_EQ(sentCount(REQUEST_STOP_ACTIVE_PROBE), 0U);

    answers.download.reset();
    Client& client = startClient();
    runUntilSent(REQUEST_START_ACTIVE_PROBE);
    // An unanswered request is given up exactly 6 s after it was sent. The pass raised after that
    // comes too late to change the failure.
    runFor(5999ms);
    EXPECT_THAT(client.results, IsEmpty());
    runFor(1ms);
    raiseJrtt(JRTT_STOP_AND_PASS);
    EXPECT_THAT(client.results, kForcedFailure);
    EXPECT_EQ(sentCount(REQUEST_STOP_ACTIVE_PROBE), 1U);
    EXPECT_EQ(sentCount(REQUEST_POST_FINDINGS), 0U);
}

TEST_F(Roads, ACounterThatCannotBeReadFails) {
    // The reads fail from the start, during sampling and during the download in turn.
    for (const auto after : {0ms, 1000ms, 5500ms}) {
        // Each round starts with a working counter again, because the round before left it broken.
        host.netlink = std::bind_front(&SimulatedKernel::answer, &kernel);
        Client& client = startClient();
        if (after > 0ms) runFor(after);
        host.netlink = [](int, std::span<const uint8_t>) { return Bytes(); };
        runFor(1s);
        EXPECT_THAT(client.results, kForcedFailure);
        EXPECT_EQ(host.loop.timerCount(), 0U);
        // A client that stays would take part in the next round's estimation.
        client.withdraw();
    }
}

TEST_F(Roads, AStepThatFindsNoResourceManagerFails) {
    Client& client = startClient();
    // The estimation has started normally, and its next step is the one that misses the resource
    // manager.
    host.resources.ready = false;
    runFor(1s);
    EXPECT_THAT(client.results, kForcedFailure);
    EXPECT_EQ(host.loop.timerCount(), 0U);
}

TEST_F(Roads, AnUnusableConfigurationIsAnErrorAndHoldsNobodyUp) {
    // The entries lack WLAN, have a poll interval of 0 or ask for the top 0 samples.
    const std::map<orv_rat_type, BrelBeePollParametersType> cases[] = {
        {{ORV_RAT_WWAN, {}}}, {{ORV_RAT_WLAN, {.PollInterval = 0}}}, {{ORV_RAT_WLAN, {.TopN = 0}}}};
    for (const auto& entries : cases) {
        policy().bqe.BeePollParams = entries;
        Client& client = addClient();
        // The error is returned at once, but the result still comes later through the loop, and it
        // is a pass so that nobody is held up.
        EXPECT_EQ(client.start(), BQE_START_CONFIG_ERROR);
        EXPECT_THAT(client.results, IsEmpty());
        runFor(1s);
        EXPECT_THAT(client.results, kForcedPass);
    }
}

TEST_F(Roads, WithoutAResourceManagerTheConfigurationIsStillJudgedFirst) {
    // The last case copies the valid entries before the loop overwrites them. It alone gets as far
    // as the missing resource manager, which shows the order of the tests.
    const std::pair<std::map<orv_rat_type, BrelBeePollParametersType>, const char*> cases[] = {
        {{{ORV_RAT_WWAN, {}}}, "Failed to find WLAN entry in the poll parameters configuration"},
        {{{ORV_RAT_WLAN, {.PollInterval = 0}}}, "Invalid poll interval in the configuration"},
        {{{ORV_RAT_WLAN, {.TopN = 0}}}, "Invalid top N element in the configuration"},
        {policy().bqe.BeePollParams, "srm is NULL"},
    };
    for (const auto& [entries, reason] : cases) {
        policy().bqe.BeePollParams = entries;
        Client& client = addClient();
        clearLog();
        // The resource manager is absent during start() alone, so the reason in the log must come
        // from that call.
        host.resources.ready = false;
        EXPECT_EQ(client.start(), BQE_START_CONFIG_ERROR);
        host.resources.ready = true;
        EXPECT_EQ(logged(std::string("STARTED -> STOPPED reason=") + reason), 1U) << reason;
        runFor(1s);
        EXPECT_THAT(client.results, kForcedPass);
    }
}

TEST_F(Roads, ACorruptStoreIsLeftAloneAndAllowsNoDownload) {
    const std::string rubbish(4096, 'x');
    // The estimator is released before the file is overwritten, so that it cannot write to the
    // store afterwards.
    sampling.reset();
    writeFile(kStore, rubbish);
    restartLibrary();
    EXPECT_THAT(estimate(), kForcedPass);
    // The file must not be repaired or created anew, even though an estimation has tried to use
    // it.
    EXPECT_EQ(readFile(kStore), rubbish);
}

using Measurement = EstimationTest;

TEST_F(Measurement, PassiveSamplingAveragesTheFastestBursts) {
    // The four fastest are 500, 400, 300 and 200, and 1400 / 4 = 350. All six together would give
    // 283.
    for (const uint32_t rate : {300, 100, 500, 200, 400, 200}) sampling->insertBitrateSample(rate);
    uint32_t average = 0;
    sampling->calculateBpsAverage(average);
    EXPECT_EQ(average, 350U);
}

TEST_F(Measurement, PassiveRatesHoldForAnyBurstLengthAndAcrossTheCountersWrap) {
    for (const uint8_t burstDuration : {0, 1, 2, 5}) {
        // 7500 bytes in each poll interval are 1 Mbit/s.
        host.netlink = [start = standin::timeSinceBoot()](int, std::span<const uint8_t> request) {
            // The count starts at UINT32_MAX, so the first step wraps to 7499. Unsigned
            // subtraction still gives the 7500 bytes that passed.
            const uint32_t ticks = (standin::timeSinceBoot() - start) / 60ms;
            return standin::NetlinkBuilder(request)
                .link("wlan0", UINT32_MAX + ticks * 7500)
                .bytes();
        };
        policy().bqe.BeePollParams[ORV_RAT_WLAN].BurstDuration = burstDuration;
        // The threshold equals the rate, so the client passes by sampling and gets exactly 1
        // Mbit/s, also with a burst duration of 0.
        EXPECT_THAT(estimate(kMbit), exactly(kMbit)) << int{burstDuration};
    }
}

TEST_F(Measurement, RatesAndServerFiguresSaturate) {
    kernel.setTraffic(5e9);
    EXPECT_THAT(estimate(), exactly(UINT32_MAX));

    // A new access point is needed, as the saturated result of the first one would answer at once.
    host.wifiUp(kSsid, kOtherBssid);
    kernel.setTraffic(0);
    // This is the smallest figure that overflows: times 1000 it is 4294968000, which is 705 above
    // UINT32_MAX.
    answers.figures = {.flags = kHasCrowdFigures, .throughputKbps = 4'294'968};
    EXPECT_THAT(estimate(), exactly(UINT32_MAX));
}

TEST_F(Measurement, AWiFiWithIpv6AloneIsSampledToo) {
    // The interface name is given for IPv6 alone, so the estimator has to fall back on it to find
    // its counter.
    standin::setField(host.resources.wlan.v4IfName, "");
    standin::setField(host.resources.wlan.v6IfName, "wlan0");
    EXPECT_THAT(estimate(), about(4 * kMbit));
}

TEST_F(Measurement, DownloadsAreSizedForTheBandwidthAndRoundedUp) {
    BrelBqeDownloadParams params;
    sampling->computeDownloadParams(params);
    EXPECT_NEAR(params.sizeMb, 0.8955, 0.0001);
    EXPECT_EQ(params.durationMillis, 3261U);

    // Sizes go up to the next tenth and end at 5.0. A size that is a whole number already moves on
    // as well, so 1.0 becomes 1.1.
    const std::pair<float, float> cases[] = {{0.05, 0.1}, {0.35, 0.4}, {0.37, 0.4}, {0.99, 1.0},
                                             {1.0, 1.1},  {1.3, 1.4},  {4.95, 5.0}, {7.2, 5.0}};
    for (const auto& [computed, requested] : cases) {
        params.sizeMb = computed;
        BQSampling::applyGranularity(params);
        EXPECT_FLOAT_EQ(params.sizeMb, requested) << computed;
    }
}

TEST_F(Measurement, ADownloadEndsWithItsBytesOrItsTime) {
    // With a round trip of 500 ms the target stays at 0.9 MB in 3261 ms, counted from the answer.
    const struct {
        const char* what;
        double bps;
        std::chrono::milliseconds stopsAfter;
    } cases[] = {
        {"all of it has come", 4e6, 1421ms},
        {"80 % have come when the time is up", 1.8e6, 3281ms},
        {"80 % come later, which is not enough", 1.5e6, 4541ms},
        {"twice the time is up", 0.5e6, 6521ms},
    };
    answers.download.reset();
    for (const auto& [what, bps, stopsAfter] : cases) {
        kernel.setDownloadSpeed(bps);
        // The threshold lies above each of the speeds, so no stored result can pass this client
        // and each round has a real download.
        Client& client = startClient(8 * kMbit);
        runUntilSent(REQUEST_START_ACTIVE_PROBE);
        // The answer is raised by hand after half a second, because the time since the request
        // serves as the round trip.
        runFor(500ms);
        raiseJrtt(JRTT_DOWNLOADING);
        const auto answeredAt = standin::timeSinceBoot();
        runUntilSent(REQUEST_STOP_ACTIVE_PROBE);
        EXPECT_EQ((standin::timeSinceBoot() - answeredAt) / 1ms, stopsAfter.count()) << what;
        runFor(2s);
        EXPECT_THAT(client.results, about(bps)) << what;
    }
}

TEST_F(Measurement, AFastLinkIsNotKeptWaitingForMoreThanWasRequested) {
    // The large bandwidth asks for more than the limit, so 5.00 MB are requested and the download
    // must end when those have come.
    answers.figures = {.flags = ICD_HAS_MAX_BANDWIDTH, .maxBandwidthKbps = 200'000};
    kernel.setDownloadSpeed(40 * kMbit);
    EXPECT_THAT(estimate(), about(40 * kMbit));
    EXPECT_STREQ(sent<ActiveProbeRequest>().at(0).sizeMb, "5.00");
}

TEST_F(Measurement, WithoutUsableTimingTheDownloadIsTimedFromItsRequest) {
    // A result value outside the known ones must be treated like a missing timing and not end the
    // estimation.
    answers.download = static_cast<OrvJrttResult>(7);
    EXPECT_THAT(estimate(8 * kMbit), about(4 * kMbit));

    answers.download.reset();
    Client& client = startClient(8 * kMbit);
    runUntilSent(REQUEST_START_ACTIVE_PROBE);
    // The reported round trip of 500 ms is longer than the time since the request, which is zero
    // here, so it cannot be used.
    host.raise(SRM_JRTT_RESULT_EVENT, OrvSrmJrttResultEventData{.jrttMillis = 500});
    runFor(1min);
    EXPECT_THAT(client.results, about(4 * kMbit));
}

TEST_F(Measurement, ThePolicyMaySkipSamplingAndDelayTheDownload) {
    // With no sampling and a delay of 20 s the request leaves at 20100 ms. The extra 100 ms are
    // the wait for the check's answer.
    policy().ifMgr.T_passiveBQE = 0;
    policy().bqe.Delay = 20'000;
    Client& client = startClient();
    runFor(20'099ms);
    EXPECT_THAT(sentIds(), ElementsAre(REQUEST_CONNECTIVITY_CHECK));
    runFor(1ms);
    EXPECT_EQ(sentCount(REQUEST_START_ACTIVE_PROBE), 1U);
    runFor(1min);
    EXPECT_THAT(client.results, about(4 * kMbit));
}

using Channel = EstimationTest;

TEST_F(Channel, FailingForEverybodyEndsTheDownloadUnposted) {
    // The channel fails once right after the start and once with the download requested. In both
    // rounds the stop is the last message, so nothing is posted.
    for (const bool beforeTheRequest : {true, false}) {
        Client& client = startClient();
        if (!beforeTheRequest) runUntilSent(REQUEST_START_ACTIVE_PROBE);
        client.setCqe(CQE_FAIL);
        runFor(1min);
        EXPECT_THAT(client.results, kForcedFailure);
        EXPECT_EQ(sentIds().back(), REQUEST_STOP_ACTIVE_PROBE);
    }
    // One failing client beside another does not end the estimation, and the other still gets its
    // measured rate.
    startClient().setCqe(CQE_FAIL);
    EXPECT_THAT(estimate(), about(4 * kMbit));
}

// A rate that would pass is held back while a client's channel is still being judged. Each case
// ends that wait in its own way, and the last one lets it run out after 22 s more.
TEST_F(Channel, APassingRateWaitsForItAndIsPostedOnceAsMeasured) {
    const struct {
        const char* what;
        std::function<void(Client&)> happen;
        std::chrono::seconds reportedAfter;
    } cases[] = {
        {"it passes, twice",
         [this](Client& slow) {
             // The second pass must not lead to a second post or report.
             slow.setCqe(CQE_PASS);
             runFor(0s);
             slow.setCqe(CQE_PASS);
         },
         2s},
        {"it is disabled", [](Client& slow) { slow.setCqe(CQE_DISABLE); }, 2s},
        {"its client withdraws", [](Client& slow) { slow.withdraw(); }, 2s},
        {"it is never judged", [](Client&) {}, 22s},
    };
    // Without this the result of one round would still be valid in the next and answer without a
    // download.
    policy().bqe.BQE_validity_short_timer = 0;
    for (const auto& [what, happen, reportedAfter] : cases) {
        SCOPED_TRACE(what);
        host.reports.messages.clear();
        Client& client = startClient();
        Client& slow = startClient();
        // From here on the channel of this client is being judged, which holds up the report for
        // both clients.
        slow.setCqe(CQE_ENABLE);
        runUntilSent(REQUEST_STOP_ACTIVE_PROBE);
        runFor(10s);
        EXPECT_EQ(sentCount(REQUEST_POST_FINDINGS), 0U);

        happen(slow);
        runFor(reportedAfter);
        EXPECT_THAT(client.results, about(4 * kMbit));
        EXPECT_EQ(sentCount(REQUEST_STOP_ACTIVE_PROBE), 1U);
        EXPECT_EQ(sentCount(REQUEST_POST_FINDINGS), 1U);
    }
}

TEST_F(Channel, AFailingRateDoesNotWaitForIt) {
    // 4 Mbit/s fail a threshold of 8 whatever the channel says, so there is nothing to wait for.
    Client& client = startClient(8 * kMbit);
    client.setCqe(CQE_ENABLE);
    runFor(10s);
    EXPECT_THAT(client.results, about(4 * kMbit));
}

using Handle = EstimationTest;

TEST_F(Handle, TheThresholdFollowsTheCellularTechnologyAndIsMetWhenEqualled) {
    Client& client = addClient(2 * kMbit);
    BQEngine* engine = client.engine.get();
    // The last argument marks a passive rate. One bit per second below the threshold is not
    // reported, since a later download may still show more.
    EXPECT_EQ(BQEngine::onBpsAvailable(engine, 2 * kMbit - 1, true), BQE_OUTCOME_PENDING);
    // A forced result cannot claim to be a measurement, so this is refused and the client hears
    // nothing.
    EXPECT_EQ(BQEngine::forceResult(engine, RESULT_MEASURED), BQE_OUTCOME_PENDING);
    EXPECT_THAT(client.results, IsEmpty());

    // Both active results are reported, but only the failing one is final.
    EXPECT_EQ(BQEngine::onBpsAvailable(engine, 2 * kMbit, false), BQE_OUTCOME_PENDING);
    EXPECT_EQ(BQEngine::onBpsAvailable(engine, 2 * kMbit - 1, false), BQE_OUTCOME_SATISFIED);
    EXPECT_THAT(client.results, SizeIs(2));

    // An unknown technology falls back to the lowest demand used here, 50 kbit/s.
    host.cellUp(SUBTYPE_UNKNOWN);
    EXPECT_EQ(engine->getWwanThreshold(), 50'000U) << "that of GPRS";
}

// Counts how many downloads the monthly quota and the server's probability let through. A refused
// download ends in a forced pass, so passes and probe requests must add up to the number of
// estimations.
class LoadControl : public EstimationTest {
protected:
    // How many of `estimations` are allowed their download.
    size_t downloadsIn(int estimations) {
        host.reports.messages.clear();
        // The host fails each permitted download at once, so no measured rate is stored that could
        // answer the next estimation.
        answers.download = JRTT_STOP_AND_FAIL;
        size_t passes = 0;
        for (int i = 0; i < estimations; ++i) {
            passes += estimate().at(0).kind == RESULT_FORCE_STOPPED_AND_PASSED;
        }
        EXPECT_EQ(passes + sentCount(REQUEST_START_ACTIVE_PROBE), estimations)
            << "a refusal passes";
        return sentCount(REQUEST_START_ACTIVE_PROBE);
    }

    // The flags name the fields that count, so the quota and the probability are both taken over,
    // even when they are 0.
    void serverSets(uint32_t quota, uint32_t probability) {
        sampling->storeIcdResultData({.flags = ICD_HAS_BQE_QUOTA | ICD_HAS_PROBABILITY,
                                      .bqeProbability = probability,
                                      .bqeQuota = quota});
    }
};

TEST_F(LoadControl, AMonthAllowsOneMoreThanItsQuotaAcrossRestarts) {
    serverSets(2, 0);
    // A quota of 2 allows three downloads: two here and one after the restart, which shows that
    // the count is stored.
    EXPECT_EQ(downloadsIn(2), 2U);
    restartLibrary();
    EXPECT_EQ(downloadsIn(3), 1U);
    // Two months in a row have at most 62 days, so a new month has begun whatever the date was,
    // and three downloads are free again.
    runFor(62 * 24h);
    EXPECT_EQ(downloadsIn(4), 3U);
}

TEST_F(LoadControl, BeyondTheQuotaTheProbabilityDecidesUnlessTheQuotaIsZero) {
    // The low byte of 256 is 0, so nothing goes beyond the quota and its one extra download. With
    // 100 each further one is allowed, but a quota of 0 refuses even then.
    serverSets(1, 256);
    EXPECT_EQ(downloadsIn(4), 2U) << "only the low byte counts";
    serverSets(1, 100);
    EXPECT_EQ(downloadsIn(3), 3U);
    serverSets(0, 100);
    EXPECT_EQ(downloadsIn(1), 0U);
}

TEST_F(LoadControl, ANewMonthIsStoredEvenIfItsFirstDownloadIsNotCounted) {
    // The count is edited behind the library's back, and the restart makes it read the store
    // again.
    sql(kStore, "UPDATE bqe_server_params SET bqecount = 50");
    restartLibrary();
    addClient().start(false);
    runFor(1min);
    EXPECT_EQ(sentCount(REQUEST_START_ACTIVE_PROBE), 1U);
    // The count is back at 0 although a download was made, and the time of the reset has been
    // stored with it.
    EXPECT_THAT(sql(kStore, "SELECT bqecount, resettime > 0 FROM bqe_server_params"),
                ElementsAre("0|1"));
}

TEST_F(LoadControl, FiguresAreKeptWhenTheyComeAfterTheResultButNotFromAnotherCheck) {
    // The history answers the client at once, so the figures come when the result is already out
    // and must still be kept.
    giveHistory({5 * kMbit}, 1min);
    answers.figures = {.flags = ICD_HAS_BQE_QUOTA, .bqeQuota = 3};
    startClient();
    runFor(1s);
    // The transaction id belongs to no check made here, so the quota of 4 must not replace the 3.
    // An event without a payload is ignored too.
    raiseFigures({.flags = ICD_HAS_BQE_QUOTA, .bqeQuota = 4}, {.transactionId = 77});
    host.raise(SRM_ICD_RESULT_EVENT);
    EXPECT_THAT(sql(kStore, "SELECT quota FROM bqe_server_params"), ElementsAre("3"));
    EXPECT_EQ(host.loop.timerCount(), 0U);
}

TEST_F(LoadControl, HalfOfTheCrowdsFiguresErasesTheEarlierOnes) {
    sampling->storeIcdResultData(
        {.bssid = kBssid, .flags = kHasCrowdFigures, .throughputKbps = 9000});
    // The second answer lacks the deviation. Had the earlier pair survived, the client would have
    // passed with 9 Mbit/s and no download.
    answers.figures = {.flags = ICD_HAS_THROUGHPUT, .throughputKbps = 9000};
    EXPECT_THAT(estimate(), about(4 * kMbit));
}

TEST_F(LoadControl, TheCrowdsFiguresAreRefusedWithoutABssid) {
    // The figures describe one access point, so without a BSSID they cannot be filed and are
    // refused with a log line.
    sampling->storeIcdResultData({.flags = kHasCrowdFigures, .throughputKbps = 9000});
    EXPECT_EQ(logged("refusing crowd figures"), 1U);
}

// Every client gets exactly one result, about the access point that it is on.
using OneResult = EstimationTest;

TEST_F(OneResult, ADisabledClientGetsNoneAndDisturbsNobody) {
    Client& disabled = addClient(2 * kMbit, true);
    EXPECT_EQ(disabled.start(), BQE_START_DISABLED);
    Client& client = addClient();
    // The answer is OK and not JOINED, so the disabled client was not counted as a member of the
    // estimation.
    EXPECT_EQ(client.start(), BQE_START_OK);
    runFor(1s);
    EXPECT_EQ(disabled.start(), BQE_START_DISABLED);
    disabled.withdraw();
    runFor(1min);
    EXPECT_THAT(client.results, about(4 * kMbit));
    EXPECT_THAT(disabled.results, IsEmpty());
}

TEST_F(OneResult, TheHostsDisableStopsEverything) {
    Client& first = startClient();
    Client& second = startClient();
    runUntilSent(REQUEST_START_ACTIVE_PROBE);
    // The clients are dropped without a result, yet the estimator stays usable, as the next
    // estimation shows.
    sampling->disableBQE();
    EXPECT_EQ(host.loop.timerCount(), 0U);
    EXPECT_EQ(sentIds().back(), REQUEST_STOP_ACTIVE_PROBE);
    EXPECT_THAT(estimate(), about(4 * kMbit));
    EXPECT_THAT(first.results, IsEmpty());
    EXPECT_THAT(second.results, IsEmpty());
}

TEST_F(OneResult, ACallbackMayWithdrawDestroyAndStartClients) {
    answers.check = ICD_HTTP_BLACKLIST;
    Client& first = startClient();
    Client& withdrawn = startClient();
    Client& destroyed = startClient();
    Client& startedTwice = startClient();
    Client& fresh = addClient();
    first.onResult = [&] {
        // The callback runs again for the new estimation, and without this test it would start
        // everything a second time.
        if (first.results.size() > 1) return;
        answers.check = ICD_HTTP_PASSED;
        first.withdraw();
        withdrawn.withdraw();
        destroyed.engine.reset();
        // All three are started while the failure is still being handed out. The failure must go
        // just to those that waited before it.
        for (Client* client : {&first, &startedTwice, &fresh}) client->start();
    };
    runFor(1min);
    ASSERT_THAT(fresh.results, about(4 * kMbit));
    EXPECT_THAT(first.results,
                ElementsAre(Result{RESULT_FORCE_STOPPED_AND_FAILED}, fresh.results[0]));
    // This client was still waiting when it was started again, so it gets the old failure and no
    // second result.
    EXPECT_THAT(startedTwice.results, kForcedFailure);
    EXPECT_THAT(withdrawn.results, IsEmpty());
    EXPECT_THAT(destroyed.results, IsEmpty());
}

TEST_F(OneResult, AClientMayStartFromInsideTheMessageThatStopsAnothersDownload) {
    Client& leaving = startClient();
    Client& arriving = addClient();
    runUntilSent(REQUEST_START_ACTIVE_PROBE);

    // The simulated servers are set aside while the client withdraws, so each message sent then
    // starts the arriving client instead.
    const auto servers = host.onMessage;
    host.onMessage = [&](const standin::Message&) { arriving.start(); };
    leaving.withdraw();
    host.onMessage = servers;

    // The clean-up after the leaving client must not switch off the check that the arriving one
    // has just begun.
    EXPECT_EQ(BrelDefaultInterfaceSelectorIcdState::getInstance()->State(), ICD_ENABLE);
    runFor(1min);
    EXPECT_THAT(arriving.results, about(4 * kMbit));
}

TEST_F(OneResult, AnAnswerFromInsideACallbackDoesNotCostALatecomerItsResult) {
    answers.download.reset();
    Client& first = startClient();
    Client& latecomer = addClient();
    first.onResult = [&] {
        // This answer belongs to the first client's request, which is over. It must not be kept
        // for the latecomer, whose own request is answered with a pass.
        raiseJrtt(JRTT_STOP_AND_FAIL);
        answers.download = JRTT_STOP_AND_PASS;
        latecomer.start();
    };
    runFor(1min);
    EXPECT_THAT(first.results, kForcedFailure);
    EXPECT_THAT(latecomer.results, kForcedPass);
}

TEST_F(OneResult, AnEstimationWaitsForTheBssidAndGoesOnWhereItWas) {
    standin::setField(host.resources.wlan.bssid, "");
    // Without a BSSID nothing can be asked about, so a whole minute passes without a message.
    Client& client = startClient();
    runFor(1min);
    EXPECT_THAT(sentIds(), IsEmpty());

    host.wifiUp(kSsid, kBssid);
    runFor(1s);
    standin::setField(host.resources.wlan.bssid, "");
    runFor(1min);
    // A waiting estimation keeps no timer and depends on the next Wi-Fi event to wake it.
    EXPECT_EQ(host.loop.timerCount(), 0U);

    host.wifiUp(kSsid, kBssid);
    runFor(0s);
    // There is one check in the list, so the estimation went on from where it stood and did not
    // begin again.
    EXPECT_THAT(sentIds(), ElementsAre(REQUEST_CONNECTIVITY_CHECK, REQUEST_START_ACTIVE_PROBE));
    runFor(1min);
    EXPECT_THAT(client.results, about(4 * kMbit));
}

TEST_F(OneResult, FiguresThatNeverComeAreAwaitedOnlyUntilTheirTimeout) {
    answers.figures.reset();
    // Without a check, after one that is answered, and with the pass of that one.
    for (const auto& [resetIcd, wait] :
         {std::pair{false, 6000ms}, {true, 6100ms}, {true, 6000ms}}) {
        // The threshold is above the measured 4 Mbit/s, so stored results from earlier rounds
        // cannot pass it and each round reaches the download.
        Client& client = addClient(8 * kMbit);
        client.start(resetIcd);
        const auto startedAt = standin::timeSinceBoot();
        runUntilSent(REQUEST_START_ACTIVE_PROBE);
        // The wait lasts 6 s, and 100 ms more in the round that first has to get its check
        // answered.
        EXPECT_EQ((standin::timeSinceBoot() - startedAt) / 1ms, wait.count());
        runFor(1min);
        EXPECT_THAT(client.results, about(4 * kMbit));
    }
}

TEST_F(OneResult, AClientThatAsksForNoCheckStillHearsOfAFailedOne) {
    answers.check = ICD_HTTP_BLACKLIST;
    startClient();
    runFor(1s);
    Client& client = addClient();
    // No check is asked for, but the failed one for this access point is known and decides at
    // once.
    client.start(false);
    runFor(0s);
    EXPECT_THAT(client.results, kForcedFailure);
}

TEST_F(OneResult, ACheckThatAJoiningClientStartsIsAwaited) {
    answers.check.reset();
    addClient().start(false);
    runFor(4s);
    // The joining client asks for a check 4 s into the estimation. It goes unanswered, so the
    // download must not start in the meantime.
    EXPECT_THAT(estimate(), kForcedFailure);
    EXPECT_EQ(sentCount(REQUEST_START_ACTIVE_PROBE), 0U);
}

TEST_F(OneResult, OneAccessPointsCheckDoesNotPassTheNext) {
    // The client stays after its result, so the passed check of the first access point is still
    // held when the Wi-Fi moves on.
    Client& stays = startClient();
    runFor(1min);
    ASSERT_THAT(stays.results, SizeIs(1));
    host.wifiUp(kSsid, kOtherBssid);
    answers.check = ICD_HTTP_BLACKLIST;
    EXPECT_THAT(estimate(), kForcedFailure);
}

// The parameter is how far the first client's estimation has come: not begun, waiting for the
// check, sampling, waiting for the download's answer, downloading, and waiting to report.
class AtEveryStep : public EstimationTest, public testing::WithParamInterface<int> {
protected:
    // The member first is initialised before this body runs, so the estimation has been started
    // already when time moves on. With 0 the loop is not run at all.
    AtEveryStep() {
        kernel.setDownloadSpeed(kMbit);
        if (GetParam() > 0) runFor(std::chrono::milliseconds(GetParam()));
    }

    void expectNoDownloadLeft() {
        // Comparing the two counts works at each step, since both are 0 where no download was
        // requested.
        EXPECT_EQ(sentCount(REQUEST_STOP_ACTIVE_PROBE), sentCount(REQUEST_START_ACTIVE_PROBE));
    }

    Client& first = startClient();
};

INSTANTIATE_TEST_SUITE_P(, AtEveryStep, testing::Values(0, 50, 2000, 5100, 5500, 7000));

TEST_P(AtEveryStep, AClientThatJoinsIsServedAfterTheFirstHasLeft) {
    // The second client joins the running estimation and must keep it alive when the first leaves,
    // so one download serves.
    Client& second = addClient();
    EXPECT_EQ(second.start(), BQE_START_JOINED);
    first.withdraw();
    runFor(1min);
    EXPECT_THAT(first.results, IsEmpty());
    EXPECT_THAT(second.results, about(kMbit));
    EXPECT_EQ(sentCount(REQUEST_START_ACTIVE_PROBE), 1U);
}

TEST_P(AtEveryStep, TheLastClientsEndLeavesNothingRunning) {
    // Destroying the engine has to do all that withdrawing does: end the timers, the check and a
    // running download.
    first.engine.reset();
    EXPECT_EQ(host.loop.timerCount(), 0U);
    EXPECT_EQ(BrelDefaultInterfaceSelectorIcdState::getInstance()->State(), ICD_DISABLE);
    expectNoDownloadLeft();
}

TEST_P(AtEveryStep, TheEstimatorMayGoBeforeItsClients) {
    // The client's engine outlives the estimator here and is destroyed with the fixture, so it
    // must cope with the estimator being gone.
    sampling.reset();
    runFor(1min);
    EXPECT_THAT(first.results, IsEmpty());
    expectNoDownloadLeft();
}

TEST_P(AtEveryStep, ARoamMakesEverybodyWaitForTheNewAccessPoint) {
    // No status event is raised, so the estimator has to notice the changed BSSID by itself. The
    // halved speed shows which access point was measured.
    host.associate(kSsid, kOtherBssid);
    kernel.setDownloadSpeed(kMbit / 2.0);
    Client& second = startClient();
    runFor(1min);
    EXPECT_THAT(first.results, about(kMbit / 2.0));
    EXPECT_EQ(second.results, first.results);
    // The last check and the last post must name the new access point, because findings under the
    // old BSSID would be credited to the wrong one.
    EXPECT_STREQ(sent<ConnectivityCheckRequest>().back().bssid, kOtherBssid);
    EXPECT_STREQ(sent<PostFindingsRequest>().back().bssid, kOtherBssid);
    expectNoDownloadLeft();
}

// Clients and the host do anything at any time, also from inside result callbacks. The first access
// point is fast and the other slow, so a measurement tells which of them it is about.
class Turmoil : public EstimationTest, public testing::WithParamInterface<unsigned> {
protected:
    Turmoil() {
        policy().bqe.BQE_validity_short_timer = 20;
        // The large quota keeps load control from refusing downloads in these runs.
        sampling->storeIcdResultData({.flags = ICD_HAS_BQE_QUOTA, .bqeQuota = 1000});
        // The link gives 20 Mbit/s at best, so the thresholds of 0.1, 2 and 50 Mbit/s cover an
        // easy, a middling and an unreachable demand.
        for (const uint32_t threshold : {kMbit / 10, 2 * kMbit, 50 * kMbit}) {
            Client& client = addClient(threshold);
            client.onResult = [this, &client] { onResult(client); };
            clients.push_back(&client);
        }
    }

    // The generator is seeded with the test parameter, so a failing sequence can be run again.
    unsigned draw(unsigned choices) { return mRandom() % choices; }

    void onResult(Client& client) {
        // The client is taken off the list before anything else happens, since an action below may
        // start it again and that is a new wait.
        EXPECT_EQ(waiting.erase(&client), 1U) << "a result that nobody asked for";
        const Result result = client.results.back();
        // The slow access point gives at most 10 kbit/s, so a higher rate than 1 Mbit/s must have
        // been measured on the fast one.
        if (result.kind == RESULT_MEASURED && !mOnFast) {
            EXPECT_LE(result.bps, kMbit) << "a result about the other access point";
        }
        // Up to three actions run from inside the callback. In the calm phase there are none, so
        // that the waiting list can run empty.
        for (unsigned acts = calm ? 0 : draw(4); acts > 0; --acts) clientActs();
    }

    void clientActs() {
        Client& client = *clients[draw(clients.size())];
        const unsigned act = draw(8);
        if (act < 4) {
            // Of the four values that start a client, 0 does so without asking for a check.
            client.start(act > 0);
            waiting.insert(&client);
        } else if (act < 6) {
            client.setCqe(static_cast<BaseCqeStateEnum_e>(draw(4)));
        } else {
            act == 6 ? client.withdraw() : client.renewEngine(host.timer);
            // A client that withdrew or got a new engine is owed nothing, so a result for it would
            // count as one nobody asked for.
            waiting.erase(&client);
        }
    }

    void hostActs() {
        const auto checks = sent<ConnectivityCheckRequest>();
        switch (draw(6)) {
            case 0:
                return roam();
            case 1:
                return raiseJrtt(static_cast<OrvJrttResult>(draw(4)));
            case 2:
                // Figures are matched to a check, so without one that has been sent there is
                // nothing to answer.
                return checks.empty() ? void() : raiseFigures({}, checks.back());
            case 3:
                answers = {};
                // Later checks get a random verdict half of the time. Each kind of answer may also
                // be missing, which leads the estimation into its timeouts.
                if (draw(2)) answers.check = static_cast<OrvIcdHttpResult>(draw(4));
                if (draw(4) == 0) answers.check.reset();
                if (draw(4) == 0) answers.figures.reset();
                if (draw(4) == 0) answers.download.reset();
                return;
            default:
                return;
        }
    }

    void roam() {
        mOnFast = draw(2);
        // The slow access point has no download speed at all, so nothing but the small traffic can
        // be measured there.
        kernel.setDownloadSpeed(mOnFast ? 20 * kMbit : 0);
        kernel.setTraffic(draw(2) * (mOnFast ? 3 * kMbit : kMbit / 100));
        host.associate(kSsid, mOnFast ? kBssid : kOtherBssid);
        // The event is left out half of the time, so the change must also be noticed from the
        // BSSID alone.
        if (draw(2)) host.raiseWifiStatus(SRM_WLAN_STATUS_CHANGE_EVENT);
    }

    std::vector<Client*> clients;
    // Holds the clients that have been started and still have a result to come.
    std::set<Client*> waiting;
    bool calm = false;

private:
    std::mt19937 mRandom{GetParam()};
    bool mOnFast = true;
};

INSTANTIATE_TEST_SUITE_P(, Turmoil, testing::Range(0U, 4U));

TEST_P(Turmoil, EveryWaitingClientGetsOneResultWithinTwoMinutes) {
    for (int round = 0; round < 40 && !HasFailure(); ++round) {
        calm = false;
        for (unsigned acts = draw(12); acts > 0; --acts) {
            draw(2) ? clientActs() : hostActs();
            // Time moves by short or long steps, or not at all, so that the next action meets the
            // estimation at different stages.
            if (draw(3) > 0) runFor(std::chrono::milliseconds(draw(2) ? draw(200) : draw(7000)));
        }
        // From here on callbacks start nothing new, and each client still waiting must get its
        // result.
        calm = true;
        // A failing check is retried for ever where the operator has switched ICD's verdict off.
        answers.check = draw(2) ? ICD_HTTP_PASSED : ICD_HTTP_BLACKLIST;
        ASSERT_TRUE(host.loop.runUntil([&] { return waiting.empty(); }, 2min)) << round;
        // Half of the rounds leave clients and stored state as they are, so the next round starts
        // from them. In the others all clients withdraw and no timer may be left.
        if (draw(2)) continue;
        for (Client* client : clients) client->withdraw();
        EXPECT_EQ(host.loop.timerCount(), 0U) << round;
        clearLog();
    }
}

}  // namespace
