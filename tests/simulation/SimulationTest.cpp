// Random lives of the whole library. A seed decides everything, the kind of device included.
//
//     HUX_SEEDS=0-99999 simulation_test    runs a range; TMPDIR=/dev/shm makes that faster
//     HUX_SEEDS=4711 simulation_test       replays one, printing its steps and the library's log

#include "base/BrelUtils.h"
#include "policy/OrvAndsfPolicy.h"
#include "simulation/Simulation.h"
#include "support/HostTest.h"

namespace {

constexpr const char* kUsualSeeds = "0-249";

// The library detects its chipset once in a process, so each kind of device is a test of its own.
constexpr std::pair<chipsetType_t, const char*> kChipsets[] = {
    {CHIPSET_GENERIC, "Generic"}, {CHIPSET_OSTREL, "Ostrel"}, {CHIPSET_TARSK, "Tarsk"},
    {CHIPSET_SULVO, "Sulvo"},     {CHIPSET_PELGOR, "Pelgor"},
};
constexpr const char* kFeatureLevels[] = {"0", "3"};
constexpr size_t kDeviceKinds = std::size(kChipsets) * std::size(kFeatureLevels);

const auto& chipsetOf(size_t kind) {
    return kChipsets[kind % std::size(kChipsets)];
}

const char* featureLevelOf(size_t kind) {
    return kFeatureLevels[kind / std::size(kChipsets)];
}

std::pair<uint64_t, uint64_t> seedRange() {
    const char* chosen = std::getenv("HUX_SEEDS");
    const std::string range = chosen ? chosen : kUsualSeeds;
    return {std::stoull(range), std::stoull(range.substr(range.find('-') + 1))};
}

class Seeds : public HostTest, public testing::WithParamInterface<size_t> {
protected:
    Seeds() { standin::setProperty(kFeatureProperty, featureLevelOf(GetParam())); }

    void play(uint64_t seed, bool aloud) {
        // What is printed last before a crash.
        std::cerr << "seed " << seed << '\n';
        Simulation::prepare(host, chipsetOf(GetParam()).first, seed);
        Journal journal(aloud);
        simulate(seed, journal, aloud);
        // A connect test's thread closes its descriptor a moment after it has reported.
        if (!host.loop.awaitDescriptors([&] { return leakedDescriptors() == 0; }, 10s)) {
            journal.fail("descriptors left behind:", leakedDescriptors());
        }
        EXPECT_FALSE(journal.hasFailed()) << journal.text() << "Replay with HUX_SEEDS=" << seed;
    }

    Referee::Tally tally;

private:
    void simulate(uint64_t seed, Journal& journal, bool aloud) {
        Simulation simulation(host, seed, journal, tally);
        const bool hasInternetAgent = BrelUtils::isFeatureEnabled(kFeatureSelection);
        standin::setLogSink(aloud || hasInternetAgent ? ORV_LOG_DEBUG : ORV_LOG_NOTHING,
                            [&](const standin::LogLine& line) {
                                if (aloud) std::cerr << "         | " + line.text + '\n';
                                simulation.readLogLine(line.text);
                            });
        simulation.run();
        standin::setLogSink(ORV_LOG_NOTHING, nullptr);
    }

    // The ANDSF store stays open for the life of the process, and is no leak while there is one.
    size_t leakedDescriptors() const {
        std::filesystem::remove(pathOf(DeviceFiles::kAndsfPath));
        OrvAndsfPolicy::refreshDatabase();
        return openDescriptorCount() - mDescriptorsAtStart;
    }

    const size_t mDescriptorsAtStart = openDescriptorCount();
};

TEST_P(Seeds, GiveTimelyVerdictsNeverGoodWhileDownAndLeaveNothing) {
    const auto [first, last] = seedRange();
    for (uint64_t seed = first; seed <= last && !HasFailure(); ++seed) {
        if (seed % kDeviceKinds == GetParam()) play(seed, first == last);
    }
    std::cerr << "waits that ended, by reason: " << testing::PrintToString(tally) << '\n';
    if (std::getenv("HUX_SEEDS") || HasFailure()) return;
    for (const auto reason : {REASON_NONE, REASON_LOW_RSSI, REASON_BQE_FAILED}) {
        EXPECT_GT(tally[reason], 0U) << "the usual seeds no longer lead to reason " << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Simulation, Seeds, testing::Range(size_t{0}, kDeviceKinds),
                         [](const testing::TestParamInfo<size_t>& kind) {
                             return std::string(chipsetOf(kind.param).second) + "Level" +
                                    featureLevelOf(kind.param);
                         });

}  // namespace
