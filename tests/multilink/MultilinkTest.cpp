/*
 * Exercises the sharing of traffic between Wi-Fi as the primary link and cellular as the secondary
 * one, on a simulated host. The configuration reader, the DNS answer parser and the link
 * preference are called directly, with plain input and output. The estimator tests need a fixed
 * order: the fixture sets up the host and writes a configuration, create() builds the estimator,
 * start() hands it both links, and runFor() lets simulated time pass. Results come back through
 * the host's recorded reports, its log, and its counts of timers and initialized drivers. The last
 * tests do the same through the factory, where the estimator shares the host with a quality agent.
 */
#include "MultilinkFixtures.h"
#include "OrvDriverRecords.h"
#include "SimulatedWorld.h"
#include "factory/HuxFactory.h"
#include "multilink/LatencyProbe.h"
#include "multilink/LinkQualityEstimator.h"
#include "support/DeviceFiles.h"
#include "support/HostTest.h"

namespace {

using standin::Bytes;
using standin::setField;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kVendorConfigPath = "/vendor/etc/orv/tolv.conf";

class TolvConfigFile : public HostTest {
protected:
    // Both files are written on each call, so a test that passes no vendor text gets an empty
    // vendor file and not one left by its previous call. An empty file lacks the required keys and
    // is rejected.
    std::optional<TolvConfig> read(const std::string& own, const std::string& vendors = "") {
        writeFile(kTolvConfigPath, own);
        writeFile(kVendorConfigPath, vendors);
        return TolvConfigReader().findandParseConfigFile();
    }
};

TEST_F(TolvConfigFile, TheExampleIsValid) {
    // Nothing here writes kTolvConfigPath, so it is the copied vendor file that has to pass.
    std::filesystem::copy(HUX_EXAMPLES_DIR "/device/vendor", pathOf("/vendor"),
                          std::filesystem::copy_options::recursive);
    EXPECT_TRUE(TolvConfigReader().findandParseConfigFile());
}

TEST_F(TolvConfigFile, LinesAreTrimmedButKeysAndValuesAreNot) {
    // The first latency_count has a space before its colon and so is an unknown key, which is
    // skipped. The second is found once the line is trimmed and gives 4. The third changes
    // nothing, because a value once read stays.
    const auto config = read(
        "# a comment\n\n"
        "latency_count :7\n"
        "\t latency_count: 4\n"
        "latency_count:9\n"
        "unknown:1\n"
        "latency_threshold:-5\n"
        "max_tcp_connects:2 tries\n"
        "dns_timeout:2.9\n"
        "lqa_update_threshold:0.05\n"
        "tolv_http_url: host:80 \t\n"
        "lqa_update_count_timer:1500.5\n"
        "  ");
    ASSERT_TRUE(config);
    // Numbers stop at the first character that does not fit a whole number, even for the float
    // fields: "2 tries" gives 2, 2.9 gives 2.0 and 1500.5 gives 1500.0. The host name keeps the
    // space after its colon, since trimming touches the ends of the line alone.
    EXPECT_THAT(*config, testing::FieldsAre(4, -5, 2, 2.0F, 0.05F, 1500.0F, " host:80"));
}

TEST_F(TolvConfigFile, AFileThatIsNoGoodGivesWayToTheVendors) {
    // Each text has a single defect. 4294967297 is 2^32 + 1, which would pass as a valid 1 if it
    // were cut to 32 bits, and 0.9 would become a timeout of 0. An empty value makes tolvConfig()
    // leave the key out.
    const std::string rejected[] = {
        "# nothing\nunknown:1\n",
        tolvConfig() + "no colon\n",
        tolvConfig() + "#" + std::string(256, 'x') + "\n",
        tolvConfig({{"latency_count", "-1"}}),
        tolvConfig({{"latency_count", "2000000000"}}),
        tolvConfig({{"latency_count", "4294967297"}}),
        tolvConfig({{"latency_threshold", "0"}}),
        tolvConfig({{"max_tcp_connects", "many"}}),
        tolvConfig({{"dns_timeout", "0.9"}}),
        tolvConfig({{"lqa_update_threshold", "nan"}}),
        tolvConfig({{"lqa_update_count_timer", ""}}),
        tolvConfig({{"tolv_http_url", ""}}),
    };
    const std::string vendors = tolvConfig({{"tolv_http_url", "vendor.test"}});
    for (const std::string& text : rejected) {
        // The first read shows that the text itself is refused. The second shows by the host name
        // that the vendor's file was taken in its place.
        EXPECT_FALSE(read(text)) << text;
        EXPECT_EQ(read(text, vendors).value().probeHost, "vendor.test") << text;
    }
    // With the # this comment has 256 characters, the most a line may have. The rejected list
    // holds the same line with one character more.
    const std::string longest = tolvConfig() + "#" + std::string(255, 'x') + "\n";
    EXPECT_EQ(read(longest, vendors).value().probeHost, "probe.test");
}

TEST_F(TolvConfigFile, NumbersCarryOverFromAnInvalidFileButTheHostNameDoesNot) {
    // The first vendor text has just two keys, so it can succeed only with the numbers already
    // read from the incomplete file. The second lacks the host name, which is not carried over. In
    // the third case the line without a colon spoils the first file, and its numbers no longer
    // help.
    const std::string incomplete = tolvConfig({{"dns_timeout", ""}});
    EXPECT_TRUE(read(incomplete, "dns_timeout:1\ntolv_http_url:vendor.test"));
    EXPECT_FALSE(read(incomplete, "dns_timeout:1"));
    EXPECT_FALSE(read(incomplete + "no colon", "dns_timeout:1\ntolv_http_url:vendor.test"));
}

TEST(DnsAnswer, GivesTheWellFormedAddressesOfOneFamily) {
    const auto addresses = [](const Bytes& answer, int family) {
        return LatencyProbe::extractIpAddressAnswers(answer.data(), answer.size(), family);
    };
    Bytes loopback6(16);
    loopback6.back() = 1;
    // Two records have the wrong length for their type: an AAAA with 4 bytes and an A with 1. They
    // are dropped without costing the good records around them, and the CNAME is passed over.
    const Bytes answer = dnsAnswer({{ns_t_cname, {2, 'b', 'c', 0}},
                                    {ns_t_a, {192, 0, 2, 1}},
                                    {ns_t_aaaa, loopback6},
                                    {ns_t_a, {192, 0, 2, 2}},
                                    {ns_t_aaaa, {192, 0, 2, 3}},
                                    {ns_t_a, {192}}});
    EXPECT_THAT(addresses(answer, AF_INET), ElementsAre("192.0.2.1", "192.0.2.2"));
    EXPECT_THAT(addresses(answer, AF_INET6), ElementsAre("::1"));
    // Cuts the answer at each possible length short of the whole. A truncated message gives no
    // address, even where the first A record is still complete.
    for (auto end = answer.begin(); end != answer.end(); ++end) {
        EXPECT_THAT(addresses({answer.begin(), end}, AF_INET), IsEmpty());
    }
}

TEST(LinkPreference, MovesOnlyAfterLosingEveryRecentMeasurementClearly) {
    // The string holds the preferred link after each measurement, 1 for the secondary, where the
    // preference starts, and 0 for the primary. In the second case the lead of exactly 50 breaks
    // the run, so the move waits for the later leads of 99, 99 and 51. In the fourth, 66000 cut to
    // 16 bits would be 464 and look faster than 9000.
    const struct {
        const char* name;
        int threshold;
        std::vector<PerLink<uint32_t>> measurements;
        const char* preferred;
    } cases[] = {
        {"three clear losses", 50, {{200, 300}, {240, 310}, {230, 290}}, "110"},
        {"the margin itself is too little",
         50,
         {{0, 99}, {0, 50}, {0, 99}, {0, 99}, {0, 51}},
         "11110"},
        {"and back", 50, {{0, 99}, {0, 99}, {0, 99}, {99, 0}, {99, 0}, {99, 0}}, "110001"},
        {"times beyond 16 bits", 50, {{9000, 66'000}, {9000, 66'000}, {9000, 66'000}}, "110"},
        {"a negative threshold", -1, {{0, 2000}, {0, 2000}, {0, 2000}}, "111"},
    };
    for (const auto& test : cases) {
        LinkPreference preference(3, test.threshold);
        std::string preferred;
        for (const auto& millis : test.measurements) {
            // Both times have to be stored before updateLqsInterface() compares them. Otherwise it
            // would set a new time against one from the previous measurement.
            preference.updateTcpSessionTime(kPrimaryLink, millis[kPrimaryLink]);
            preference.updateTcpSessionTime(kSecondaryLink, millis[kSecondaryLink]);
            preference.updateLqsInterface();
            preferred += std::to_string(preference.preferredLink());
        }
        EXPECT_EQ(preferred, test.preferred) << test.name;
    }
}

// The platform knows neither network here, so every probe fails before it sends anything.
class Multilink : public HostTest {
protected:
    Multilink() {
        host.resources.chipset = CHIPSET_TARSK;
        host.associate(kSsid, kBssid);
        // Copied after the association, so that the link handed to the estimator is the associated
        // one.
        wlan = host.resources.wlan;
        device.writeProfile("profileTolv");
        writeFile(kTolvConfigPath, tolvConfig());
    }

    // Has to come before start(), which dereferences the optional. A test can change the
    // configuration file before it calls this.
    void create() { estimator.emplace(host.com, host.timer, host.srm, &host.logBuffer); }
    void start() { estimator->startLinkQualityEstimator(wlan, secondary); }

    // The reports since the last call, as "wlan0 0.7 rmnet0 0.3".
    std::vector<std::string> ratios() {
        std::vector<std::string> texts;
        // The exchange empties the host's list, so a test that wants to look at
        // host.reports.ratios itself must do so without calling this first.
        for (const _OrvLqaRatioInfo& info : std::exchange(host.reports.ratios, {})) {
            std::ostringstream text;
            text << info.ifName[0] << ' ' << info.ratio[0] << ' ' << info.ifName[1] << ' '
                 << info.ratio[1];
            texts.push_back(text.str());
        }
        return texts;
    }

    // Counts the line of one interface, so a measurement that covers both links counts once.
    // clearLog() sets the count back to zero.
    size_t measurements() const { return logged("Average TCP Session Time -> ifaceNum 0"); }
    bool isIdle() const { return host.loop.timerCount() + host.initializedDriverCount() == 0; }

    void setSignals(int primaryDbm, int secondaryDbm) {
        // Captures the two levels by value, because the host calls the function long after
        // setSignals() has returned. An interface other than the Wi-Fi one gets the secondary
        // level.
        host.radio.statistics = [=](const std::string& ifName) {
            const int rssi = ifName == standin::Host::kWifiInterface ? primaryDbm : secondaryDbm;
            return standin::bytesOf(orvCQETarskRawStats_t{.beacon_rssi = rssi});
        };
    }

    DeviceFiles device{pathOf("")};
    SimulatedWorld world{host};
    _Wlan wlan;
    _TolvRatInfo secondary = secondaryLink();
    // Declared last and therefore destroyed first, while the simulated world and the files still
    // exist.
    std::optional<LinkQualityEstimator> estimator;
};

TEST_F(Multilink, TheBetterLinkGetsTheLargerShare) {
    create();
    start();
    EXPECT_THAT(ratios(), ElementsAre("wlan0 0.5 rmnet0 0.5"));
    // The primary share is 0.5 + (primary - secondary) / 200. Scores of 70 and 30 give 0.7, and 77
    // against 124 gives 0.265. The score of 74 would give 0.72, too close to the reported 0.7 for
    // a new report, while 77 gives 0.735 and is reported.
    const struct {
        int link;
        int score;
        std::vector<std::string> reports;
    } steps[] = {
        {kSecondaryLink, 30, {}},
        {kPrimaryLink, 70, {"wlan0 0.7 rmnet0 0.3"}},
        {kPrimaryLink, 74, {}},
        {kPrimaryLink, 77, {"wlan0 0.735 rmnet0 0.265"}},
        {kSecondaryLink, 124, {"wlan0 0.265 rmnet0 0.735"}},
        {kSecondaryLink, 100, {"wlan0 0.385 rmnet0 0.615"}},
        {kPrimaryLink, 0, {"wlan0 0 rmnet0 1"}},
    };
    for (const auto& step : steps) {
        (step.link == kPrimaryLink
             ? LinkQualityEstimator::primary_LqeUpdate
             : LinkQualityEstimator::secondary_LqeUpdate)(step.score, &*estimator);
        EXPECT_EQ(ratios(), step.reports) << step.score;
    }

    start();
    EXPECT_THAT(ratios(), ElementsAre("wlan0 0 rmnet0 1")) << "the shares carry over";
}

TEST_F(Multilink, DriverRecordsMoveTheRatioAlsoAfterARestart) {
    create();
    setSignals(-50, -94);
    start();
    runFor(1min);
    EXPECT_GT(host.reports.ratios.back().ratio[kPrimaryLink], 0.52F);

    estimator->stopLinkQualityEstimator();
    EXPECT_TRUE(isIdle());
    // Reversed while nothing runs, so the ratio can cross the middle only if the restart takes up
    // the driver records again. The limits 0.52 and 0.48 test the direction and not an exact
    // share.
    setSignals(-94, -50);
    start();
    runFor(1min);
    EXPECT_LT(host.reports.ratios.back().ratio[kPrimaryLink], 0.48F);
}

TEST_F(Multilink, MeasuresAtTheStartAndThenOnceAPeriod) {
    create();
    // The property is in milliseconds. An empty or negative value gives the default of 30 s.
    for (const auto& [property, period] : {std::pair("", 30s), {"5000", 5s}, {"-1", 30s}}) {
        standin::setProperty("persist.vendor.orv.lqstimer", property);
        clearLog();
        start();
        // Stops 1 ms before the third measurement is due, which leaves the one at the start and
        // the one after a period. No stop comes between the rounds, so a timer surviving from the
        // round before would raise the count.
        runFor(2 * period - 1ms);
        EXPECT_EQ(measurements(), 2U) << property;
    }
    // One report for each of the three starts, though six measurements were made: an unchanged
    // preference is not reported again.
    EXPECT_THAT(host.reports.preferredInterfaces, ElementsAre("rmnet0", "rmnet0", "rmnet0"));
}

TEST_F(Multilink, AnUpdateRenamesTheLinksInTheNextReport) {
    create();
    start();
    // Fills the array to its end and leaves no terminating null, yet the report must still hold a
    // proper string.
    std::ranges::fill(wlan.v4IfName, 'w');
    // With the IPv4 name empty, the IPv6 name is the one that gets reported.
    setField(secondary.v4IfName, "");
    setField(secondary.v6IfName, "wlan1");
    estimator->updateTolvLinkProperties(wlan, secondary);
    // The update alone causes no report. The score of 20 against no secondary score gives 0.5 + 20
    // / 200 = 0.6, and that report carries the new names.
    LinkQualityEstimator::primary_LqeUpdate(20, &*estimator);
    EXPECT_THAT(ratios(), ElementsAre("wlan0 0.5 rmnet0 0.5", "wwwwwwwwwwwwwww 0.6 wlan1 0.4"));
}

TEST_F(Multilink, ALinkWithoutANameOrAnAddressStopsIt) {
    create();
    // A null in the first character empties the string, and putting the character back restores
    // the rest. secondaryLink() fills in no IPv6 name or address that could stand in.
    for (char* field : {wlan.v4IfName, wlan.v4Addr, secondary.v4IfName, secondary.v4Addr}) {
        start();
        EXPECT_FALSE(isIdle());
        const char first = std::exchange(*field, '\0');
        estimator->updateTolvLinkProperties(wlan, secondary);
        EXPECT_TRUE(isIdle());
        start();
        EXPECT_TRUE(isIdle());
        *field = first;
    }
    // One measurement from each of the four starts with complete links, and none from the starts
    // with a missing field.
    EXPECT_EQ(measurements(), 4U);
}

TEST_F(Multilink, WithoutAValidConfigurationItDoesNotStart) {
    writeFile(kTolvConfigPath, tolvConfig({{"latency_count", "-1"}}));
    create();
    start();
    EXPECT_TRUE(isIdle());
    EXPECT_EQ(measurements(), 0U);
    EXPECT_EQ(logged("No valid configuration"), 1U);
}

TEST_F(Multilink, WithoutItsProfileItStillProbes) {
    std::filesystem::remove(pathOf(DeviceFiles::profilePath("profileTolv")));
    create();
    start();
    // Without scores the shares stay at the first report, but the measurement timer still fires at
    // 30 s.
    runFor(30s);
    EXPECT_THAT(ratios(), ElementsAre("wlan0 0.5 rmnet0 0.5"));
    EXPECT_EQ(measurements(), 2U);
}

TEST_F(Multilink, AMeasurementThatGetsNoThreadIsSkipped) {
    create();
    pthread_attr_t impossible;
    pthread_attr_init(&impossible);
    // No address space has room for a stack of 2^60 bytes, so setting the attribute succeeds and
    // creating a thread with it fails.
    pthread_attr_setstacksize(&impossible, size_t{1} << 60);
    ASSERT_EQ(pthread_setattr_default_np(&impossible), 0);

    start();
    runFor(30s);

    EXPECT_EQ(measurements(), 0U);
    // One skip at the start and one after 30 s: a failed thread does not end the periodic timer.
    EXPECT_EQ(logged("Skipping a measurement"), 2U);
}

// Runs the same host and links through the factory and leaves the base class's estimator empty. As
// an observer it keeps the latest verdict of an agent it is attached to.
class MultilinkByFactory : public Multilink, public HuxObserver {
protected:
    void update(HuxResult& result) override { verdict = result; }

    bool createTolvAgent() { return factory->createTolvAgent(host.com, host.timer, nullptr); }

    HuxResult verdict;
    std::unique_ptr<HuxFactory> factory{init()};
};

TEST_F(MultilinkByFactory, ThereIsOneEstimatorOnceTheHostIsReady) {
    // While the host is not ready no estimator is made, and starting without one does nothing.
    host.resources.ready = false;
    EXPECT_FALSE(createTolvAgent());
    host.resources.ready = true;
    factory->startLinkQualityEstimator(wlan, secondary);
    EXPECT_TRUE(isIdle());

    EXPECT_TRUE(createTolvAgent());
    factory->startLinkQualityEstimator(wlan, secondary);
    // A second creation succeeds but keeps the running estimator, which is why the host is still
    // not idle afterwards.
    EXPECT_TRUE(createTolvAgent());
    EXPECT_FALSE(isIdle());
    setField(secondary.v4Addr, "");
    factory->updateTolvLinkProperties(wlan, secondary);
    EXPECT_TRUE(isIdle());
}

TEST_F(MultilinkByFactory, ItsOperationsMayComeInAnyOrder) {
    setSignals(-50, -70);
    // In sorted order, which next_permutation needs to reach all 60 arrangements (5! / 2!, as the
    // s occurs twice).
    std::string order = "dssux";  // destroy, start twice, update, stop
    do {
        createTolvAgent();
        for (const char operation : order) {
            if (operation == 'd') factory->destroyTolvAgent();
            if (operation == 's') factory->startLinkQualityEstimator(wlan, secondary);
            if (operation == 'u') factory->updateTolvLinkProperties(wlan, secondary);
            if (operation == 'x') factory->stopLinkQualityEstimator();
            // Replaces an agent that was just destroyed, so the next operation meets one that has
            // not been started.
            createTolvAgent();
            runFor(3s);
        }
        // An update neither starts nor stops anything, so the last operation other than u decides:
        // "dxssu" ends running and "dssxu" ends idle.
        EXPECT_EQ(isIdle(), order[order.find_last_not_of('u')] != 's') << order;
    } while (std::ranges::next_permutation(order).found);

    factory->startLinkQualityEstimator(wlan, secondary);
    // Destroying the factory must also release the timers and the driver of an estimator that is
    // still running.
    factory.reset();
    EXPECT_TRUE(isIdle());
}

TEST_F(MultilinkByFactory, ComingBeforeTheAgentsOrLeavingDoesThemNoHarm) {
    device.installExamples();
    // The signal of -65 set below clears the first band's thresholds of -80 and -70, but lies
    // under the -60 that counts at 5 GHz.
    device.writeProfile("voice", {{"BQE_Disabled", true},
                                  {"RSSIDropThreshold", "-80,-60,-80"},
                                  {"RSSIAddThreshold", "-70,-55,-70"}});
    world.setRssi(-65);
    // The estimator starts first, so the agent later finds a host that is already in use.
    createTolvAgent();
    factory->startLinkQualityEstimator(wlan, secondary);
    runFor(5s);

    factory->createHux(host.com, host.timer, &host.logBuffer, false);
    IHuxAgent* agent = factory->createHuxAgent("voice", host.timer, host.com);
    ASSERT_TRUE(agent);
    agent->attach(this);
    agent->startController();
    host.wifiUp(kSsid, kBssid);
    runFor(30s);
    EXPECT_EQ(verdict, (HuxResult{WLAN_QUALITY_GOOD, REASON_NONE}));

    // The signal is too weak only for the new band, so the agent must still hear of that.
    factory->destroyTolvAgent();
    host.resources.wlan.band = BAND_5_GHZ;
    host.raise(SRM_FREQBAND_CHANGE_EVENT, host.resources.wlan);
    runFor(30s);
    EXPECT_EQ(verdict, (HuxResult{WLAN_QUALITY_BAD, REASON_LOW_RSSI}));
    factory->destroyHuxAgent(agent);
}

}  // namespace
