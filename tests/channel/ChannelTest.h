/*
 * Sets up what the channel tests share: a host with a simulated radio, a sampler for the chipset
 * under test, and clients that record what their engines report. makeClient writes a profile,
 * loads it and builds an engine for the current sampler's chipset; attach also joins it to the
 * sampler. A test then sets the signal, lets time pass with sample or runFor, and reads the
 * outcomes with news. The sampler must exist before a client is made.
 */
#pragma once

#include <functional>
#include <list>

#include "SimulatedRadio.h"
#include "base/BrelByteCounter.h"
#include "base/Log.h"
#include "channel/CQEngine.h"
#include "channel/CQSampling.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"
#include "support/DeviceFiles.h"
#include "support/HostTest.h"

inline void PrintTo(const CQEngineOutcome& outcome, std::ostream* out) {
    *out << "{" << outcome.result << ", " << outcome.reason << "}";
}

using Outcomes = std::vector<CQEngineOutcome>;

constexpr CQEngineOutcome kDisabled{};
constexpr CQEngineOutcome kGoodRssi{CQE_RESULT_GOOD, CQ_CC_RSSI};
constexpr CQEngineOutcome kGoodMac{CQE_RESULT_GOOD, CQ_CC_MAC_METRICS};
constexpr CQEngineOutcome kBadRssi{CQE_RESULT_BAD, CQ_CC_RSSI};
constexpr CQEngineOutcome kBadMac{CQE_RESULT_BAD, CQ_CC_MAC_METRICS};
// The result is bad here as well; only the reason tells it from a real bad verdict.
constexpr CQEngineOutcome kUndecided{CQE_RESULT_BAD, CQ_CC_INCONCLUSIVE};

inline const auto kEveryChipset =
    testing::Values(CHIPSET_GENERIC, CHIPSET_OSTREL, CHIPSET_TARSK, CHIPSET_SULVO, CHIPSET_PELGOR);

// A sampler of the chipset under test, on an associated Wi-Fi with clean air and a strong signal.
class ChannelTest : public HostTest, public testing::WithParamInterface<chipsetType_t> {
protected:
    static constexpr auto kPeriod = 2s;
    static constexpr auto kFirstSample = 30ms;

    // An engine with its own parameters, and what it has reported.
    struct Client {
        Client(standin::Host& host, const std::string& profile)
            : parameters(host.srm, {}, DeviceFiles::kOperator, nullptr, profile) {}

        // What came since the last call.
        Outcomes news() { return std::exchange(heard, {}); }

        HuxConfigParameters parameters;
        // Declared after the parameters it was built with, and therefore destroyed before them.
        std::unique_ptr<CQEngine> engine;
        Outcomes heard;
        std::vector<int> scores;
        // Runs inside the next result callback.
        std::function<void()> onNextOutcome;
    };

    ChannelTest() {
        // Has to be set before makeSampler, the last step, because the sampler takes its chipset
        // from the host's resources.
        host.resources.chipset = GetParam();
        host.associate(kSsid, kBssid);
        device.installExamples();
        policy->initialize(&host.com);
        byteCounter.InitializeLinks(&socket);
        makeSampler();
    }

    void makeSampler() {
        sampler = std::make_unique<CQSampling>(host.srm, isVerboseLogging(), byteCounter);
        sampler->Initialize(host.timer, host.com, nullptr);
    }

    // Unless changed, a client joins at -75 dBm and leaves below -85 dBm.
    Client& makeClient(const XmlChanges& changes = {}, const std::string& profile = "voice") {
        XmlChanges all = {{"RSSIAddThreshold", "-75,-75,-75"},
                          {"RSSIDropThreshold", "-85,-85,-85"},
                          {"RSSIMacTimerThreshold", -80}};
        // The changes go behind the defaults, so a setting named in both takes the caller's value.
        all.insert(all.end(), changes.begin(), changes.end());
        // Clients with the same profile name overwrite one file. Each parses it right away into
        // its own parameters, so earlier clients keep their settings.
        device.writeProfile(profile, all);

        Client& client = clients.emplace_back(host, profile);
        EXPECT_TRUE(client.parameters.parseProfileXML());
        client.parameters.updateAndsfConfig(kSsid);
        client.engine =
            std::make_unique<CQEngine>(byteCounter, client.parameters, host.srm, profile);
        client.engine->Initialize(sampler->getWlanChipsetType(), host.timer, onOutcome, &client);
        client.engine->registerLqeCb(onScore, &client);
        return client;
    }

    Client& attach(const XmlChanges& changes = {}, const std::string& profile = "voice") {
        Client& client = makeClient(changes, profile);
        EXPECT_EQ(sampler->Attach(client.engine.get()), ORV_RET_OK);
        return client;
    }

    void roamTo(const char* bssid, OrvFreqBand band = BAND_2_4_GHZ) {
        // The host's own record is updated before the events go out, so anyone who asks it during
        // an event sees the new access point and band.
        standin::setField(host.resources.wlan.bssid, bssid);
        host.resources.wlan.band = band;
        host.raise(SRM_FREQBAND_CHANGE_EVENT, host.resources.wlan);
        host.raise(SRM_BSSID_CHANGE_EVENT, host.resources.wlan);
    }

    // Lets this many periodic samples be taken at one signal strength.
    void sample(int rssi, int count = 1) {
        host.radio.rssi = rssi;
        // Straight after an attach, the first period holds two samples: the early one at 30 ms and
        // the periodic one at 2 s.
        runFor(count * kPeriod);
    }

    // The generic chipset can only give the signal as its reason; the others name the MAC metrics.
    static CQEngineOutcome good() { return GetParam() == CHIPSET_GENERIC ? kGoodRssi : kGoodMac; }

    DeviceFiles device{pathOf("")};
    SimulatedRadio radio{host};
    std::shared_ptr<OrvPolicyConfig> policy = OrvPolicyConfig::getSharedInstance();
    BrelNetlinkSocket socket{NETLINK_ROUTE, 0, false};
    BrelByteCounter byteCounter;
    std::unique_ptr<CQSampling> sampler;
    // A list, because the engines hold pointers to their clients and a list never moves its
    // elements. Being declared after the sampler, the clients are destroyed before it.
    std::list<Client> clients;

private:
    static void onOutcome(const CQEngineOutcome& outcome, void* user) {
        auto& client = *static_cast<Client*>(user);
        client.heard.push_back(outcome);
        // The callback is taken out before it is called, so it runs once, may set a successor, and
        // is not entered again if it causes another outcome.
        if (client.onNextOutcome) std::exchange(client.onNextOutcome, nullptr)();
    }

    static void onScore(int score, void* user) {
        static_cast<Client*>(user)->scores.push_back(score);
    }
};
