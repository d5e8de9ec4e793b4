/*
 * Feeds arbitrary driver statistics to the sampler and, through it, to two engines, and checks
 * that outcomes and scores stay in their ranges. The first byte of an input picks the chipset;
 * after it come samples of equal size, each made of conditions and one driver record. For each
 * sample the simulated host takes on the conditions, and virtual time then runs on so that the
 * sampler reads the record. The seeds are built in the same layout from a simulated radio whose
 * link gets worse.
 */
#include "NetlinkBuilder.h"
#include "OrvDriverRecords.h"
#include "SimulatedRadio.h"
#include "base/BrelByteCounter.h"
#include "base/ProfileNames.h"
#include "channel/CQEngine.h"
#include "channel/CQSampling.h"
#include "fuzz/FuzzTarget.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"

namespace {

constexpr auto kSamplingPeriod = 2s;
constexpr int kHighestScore = 100;

struct Driver {
    chipsetType_t chipset;
    size_t recordSize;
};

// The chipsets of one program are those that can judge by the same CQE element.
constexpr size_t kRoomForOstrelSummary = 160;
// The record sizes fix how an input is divided. The generic chipset has none, so its samples
// consist of the conditions alone.
const std::vector<Driver> kDrivers =
    FUZZ_CHIPSET == CHIPSET_OSTREL
        ? std::vector<Driver>{{CHIPSET_OSTREL, kRoomForOstrelSummary}, {CHIPSET_GENERIC, 0}}
        : std::vector<Driver>{{CHIPSET_TARSK, sizeof(orvCQETarskRawStats_t)},
                              {CHIPSET_SULVO, sizeof(orvCQETarskRawStats_t)},
                              {CHIPSET_PELGOR, sizeof(orvCQEPelgorRawStats_t)}};

// What holds while one record is sampled.
struct Conditions {
    enum Flag : uint16_t { kRoamed = 1, kWifiIsDefault = 2, kDirectStatistics = 4 };

    uint16_t flags = 0;
    uint16_t band = BAND_2_4_GHZ;  // of the access point roamed to
    int32_t rssi = 0;
    uint32_t receivedBytes = 0;
};

// The input is a byte that picks the driver and then, for each sample, the conditions and the
// driver's record. They go through the sampler to an agent's engine and to one that scores the
// link.
class DriverFuzzer : public FuzzTarget {
public:
    DriverFuzzer() : FuzzTarget(FUZZ_CHIPSET) {
        mPolicy->initialize(&host.com);
        for (HuxConfigParameters* parameters : {&mVoice, &mMultilink}) {
            require(parameters->parseProfileXML(), "the example profiles parse");
            parameters->updateAndsfConfig(kSsid);
        }
        host.associate(kSsid, kBssid);
        // Looks up the byte count when a request comes, so each sample can change what the counter
        // reads without a new handler.
        host.netlink = [this](int, ByteSpan request) {
            return standin::NetlinkBuilder(request)
                .link(standin::Host::kWifiInterface, mReceivedBytes)
                .bytes();
        };
    }

private:
    std::vector<Bytes> seeds() override {
        std::vector<Bytes> inputs;
        for (uint8_t index = 0; index < kDrivers.size(); ++index)
            inputs.push_back(worsening(index));
        return inputs;
    }

    // Seven samples: three of a strong signal in clean air, then four of falling signal in
    // congested air.
    Bytes worsening(uint8_t driverIndex) {
        const Driver& driver = kDrivers[driverIndex];
        host.resources.chipset = driver.chipset;
        SimulatedRadio radio(host);
        Bytes input = {driverIndex};
        for (const int rssi : {-50, -50, -50, -68, -68, -78, -90}) {
            host.radio.rssi = rssi;
            radio.setAir(rssi == -50 ? Air::kClean : Air::kCongested);
            Bytes record = host.radio.statistics(standin::Host::kWifiInterface);
            // Cuts or pads the record to the size by which run divides the input; otherwise the
            // samples after it would be read from the wrong place.
            record.resize(driver.recordSize);
            std::ranges::copy(standin::bytesOf(Conditions{.rssi = rssi}),
                              std::back_inserter(input));
            std::ranges::copy(record, std::back_inserter(input));
        }
        return input;
    }

    void run(ByteSpan input) override {
        if (input.empty()) return;
        // The remainder makes any first byte valid: with three drivers, 7 picks the one at index
        // 1.
        const Driver& driver = kDrivers[input.front() % kDrivers.size()];
        host.resources.chipset = driver.chipset;

        // Made anew for each input, so that no estimate carries over. The order matters at the
        // end: the engines are destroyed first, then the sampler, and last the counter and the
        // socket that the sampler's work rests on.
        BrelNetlinkSocket routeSocket(NETLINK_ROUTE, 0, true);
        BrelByteCounter counter;
        counter.InitializeLinks(&routeSocket);
        CQSampling sampler(host.srm, true, counter);
        sampler.Initialize(host.timer, host.com, nullptr);
        CQEngine judge(counter, mVoice, host.srm, "voice");
        CQEngine scorer(counter, mMultilink, host.srm, kTolvProfile);
        for (CQEngine* engine : {&judge, &scorer}) {
            engine->Initialize(driver.chipset, host.timer, onOutcome, nullptr);
            engine->registerLqeCb(onScore, nullptr);
            sampler.Attach(engine);
        }

        // An incomplete sample at the end is ignored. With the generic chipset a sample is the 12
        // bytes of the conditions, so 30 bytes give the driver, two samples and 5 bytes left over.
        const size_t sampleSize = sizeof(Conditions) + driver.recordSize;
        for (input = input.subspan(1); input.size() >= sampleSize;
             input = input.subspan(sampleSize)) {
            const auto conditions = readPrefix<Conditions>(input);
            judge.setDefaultRat(conditions.flags & Conditions::kWifiIsDefault ? ORV_RAT_WLAN
                                                                              : ORV_RAT_WWAN);
            sample(conditions, input.subspan(sizeof conditions, driver.recordSize));
        }
    }

    void sample(const Conditions& conditions, ByteSpan record) {
        if (conditions.flags & Conditions::kRoamed) {
            host.resources.wlan.band = static_cast<OrvFreqBand>(conditions.band);
            // Both events carry the same new link data, and the band is changed before them.
            host.raise(SRM_FREQBAND_CHANGE_EVENT, host.resources.wlan);
            host.raise(SRM_BSSID_CHANGE_EVENT, host.resources.wlan);
        }
        standin::setVendorEnhancedInfo(conditions.flags & Conditions::kDirectStatistics ? 1 : 0);
        mReceivedBytes = conditions.receivedBytes;
        host.radio.rssi = conditions.rssi;
        // The span points into the input, so this must not be called after the run has ended;
        // runAlone clears the radio before the next input.
        host.radio.statistics = [record](const std::string&) {
            return Bytes(record.begin(), record.end());
        };
        runFor(kSamplingPeriod);
    }

    static void onOutcome(const CQEngineOutcome& outcome, void*) {
        require(outcome.result <= CQE_RESULT_BAD && outcome.reason <= CQ_CC_INCONCLUSIVE,
                "an outcome is one that the verdict knows");
    }

    static void onScore(int score, void*) {
        require(score >= 0 && score <= kHighestScore, "a link's score runs from 0 to 100");
    }

    // Held as long as the target, so that the policy set up in the constructor is still there for
    // each input.
    const std::shared_ptr<OrvPolicyConfig> mPolicy = OrvPolicyConfig::getSharedInstance();
    HuxConfigParameters mVoice{host.srm, {}, DeviceFiles::kOperator, nullptr, "voice"};
    HuxConfigParameters mMultilink{host.srm, {}, "", nullptr, kTolvProfile};
    uint32_t mReceivedBytes = 0;
};

}  // namespace

std::unique_ptr<FuzzTarget> makeFuzzTarget() {
    return std::make_unique<DriverFuzzer>();
}
