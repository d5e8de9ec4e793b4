/*
 * Runs the bitrate estimator against a simulated host and kernel. EstimationTest sets up the
 * policy and a BQSampling; a Client adds its own profile and a BQEngine, and gathers the results
 * that the engine reports. What the estimator sends arrives at the fixture's receive, which
 * adjusts the simulated download and posts the answer to the loop, so it comes back 100 ms later
 * as an event. Tests steer those answers through the fields of Answers and move time on with
 * runFor or runUntilSent.
 */
#pragma once

#include <optional>

#include "SimulatedKernel.h"
#include "base/Clock.h"
#include "bitrate/BQSampling.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"
#include "support/DeviceFiles.h"
#include "support/HostTest.h"

struct Result {
    int kind;
    unsigned long bps = 0;

    // Compares both fields, so an expected result has to match the rate exactly as well as the
    // kind.
    bool operator==(const Result&) const = default;
    friend void PrintTo(const Result& result, std::ostream* out) {
        *out << "kind " << result.kind << " at " << result.bps << " bps";
    }
};

// Stands for a bitrate detector and its controller.
class Client final : public ControllerStateView {
public:
    Client(standin::Host& host, BQSampling& sampling, const std::string& profile)
        : params(host.srm, {}, DeviceFiles::kOperator, nullptr, profile), mSampling(sampling) {
        EXPECT_TRUE(params.parseProfileXML());
        params.updateAndsfConfig("");
        renewEngine(host.timer);
    }

    // The old engine is destroyed before the next one is built, so a client never has two. `this`
    // is passed in two roles: as the pointer that receive casts back to Client, and as the
    // ControllerStateView that answers for the controller.
    void renewEngine(OrvTimer& timer) {
        engine.reset();
        engine = std::make_unique<BQEngine>(timer, params);
        engine->Initialize(receive, this, &mSampling, this);
    }

    int start(bool resetIcd = true) {
        return mSampling.startBPSMeasurementWithActiveProbe(engine.get(), params, resetIcd);
    }
    void withdraw() { mSampling.withdraw(engine.get()); }
    void setCqe(BaseCqeStateEnum_e state) {
        // Set first, so that a CqeState() call made during handleCqeStateChange already gets the
        // new state.
        cqe = state;
        mSampling.handleCqeStateChange();
    }

    BaseDefaultStateEnum_e DefaultState() const override { return WLAN_TEST; }
    BaseCqeStateEnum_e CqeState() const override { return cqe; }

    HuxConfigParameters params;
    std::unique_ptr<BQEngine> engine;
    BaseCqeStateEnum_e cqe = CQE_PASS;
    std::vector<Result> results;
    std::function<void()> onResult;

private:
    static void receive(int kind, unsigned long bps, void* client) {
        auto& self = *static_cast<Client*>(client);
        // The result is stored before the callback runs, so onResult finds it at the end of
        // results.
        self.results.push_back({kind, bps});
        if (self.onResult) self.onResult();
    }

    BQSampling& mSampling;
};

// The estimator on an idle Wi-Fi with a backhaul of 4 Mbit/s, under the default policy. Left alone,
// an estimation samples for 5 s, downloads for about a second, and reports 2 s later.
class EstimationTest : public HostTest {
protected:
    static constexpr const char* kStore = "/data/vendor/connectivity/bqe_hist.db";
    static constexpr uint32_t kMbit = 1'000'000;
    static constexpr auto kAnswerDelay = 100ms;

    // What the host answers. An empty one never comes.
    struct Answers {
        std::optional<OrvIcdHttpResult> check = ICD_HTTP_PASSED;
        std::optional<OrvSrmIcdResultEventData> figures = OrvSrmIcdResultEventData{};
        std::optional<OrvJrttResult> download = JRTT_DOWNLOADING;
    };

    // The order matters: the policy file is written before initialize, and the estimator is made
    // last, when the link, the handlers and the policy are in place.
    EstimationTest() {
        host.associate(kSsid, kBssid);
        host.onMessage = std::bind_front(&EstimationTest::receive, this);
        host.netlink = std::bind_front(&SimulatedKernel::answer, &kernel);
        kernel.setDownloadSpeed(4 * kMbit);
        device.writePolicy();
        mPolicy->initialize(&host.com);
        restartLibrary();
    }

    // Runs before the members are destroyed, so a message sent while they go no longer reaches
    // receive.
    ~EstimationTest() override { host.onMessage = nullptr; }

    BrelModulesConfigType& policy() { return *mPolicy->getModulesConfiguration(); }

    // The clients made so far can no longer be used.
    void restartLibrary() {
        // Resetting first makes sure that the old estimator is gone before the new one is
        // constructed; a plain assignment would let the two overlap.
        sampling.reset();
        sampling = std::make_unique<BQSampling>(host.timer);
        sampling->init();
        sampling->InitializeLinks(&mSocket);
    }

    Client& addClient(uint32_t threshold = 2 * kMbit, bool disabled = false) {
        // Numbered by the clients made so far (client0, client1, ...), so a later client does not
        // overwrite the profile of an earlier one.
        const std::string profile = "client" + std::to_string(mClients.size());
        device.writeProfile(profile, {{"LTE/Threshold", threshold}, {"BQE_Disabled", disabled}});
        return *mClients.emplace_back(std::make_unique<Client>(host, *sampling, profile));
    }

    Client& startClient(uint32_t threshold = 2 * kMbit) {
        Client& client = addClient(threshold);
        client.start();
        return client;
    }

    // Every result of a whole estimation for a new client, which then withdraws.
    std::vector<Result> estimate(uint32_t threshold = 2 * kMbit) {
        Client& client = startClient(threshold);
        // Far longer than the 8 s or so that one estimation takes, so a surplus result would show
        // up too.
        runFor(2min);
        client.withdraw();
        return client.results;
    }

    // Stores the results as one a second, the last of them `age` ago.
    void giveHistory(const std::vector<uint32_t>& rates, std::chrono::seconds age) {
        BrelBqeBssidHistoryWriter store;
        ASSERT_TRUE(store.open());
        // Starts one second before the first stamp because the loop increments before use. With
        // three rates, an age of 10 s and a present time of 1000, it starts at 987 and the stamps
        // are 988, 989 and 990.
        long time = epochSeconds() - age.count() - std::ssize(rates);
        for (const uint32_t bps : rates) ASSERT_TRUE(store.add_result(kBssid, {bps, ++time}));
        restartLibrary();
    }

    size_t sentCount(MessageId id) const { return std::ranges::count(sentIds(), id); }

    void runUntilSent(MessageId id) {
        // Messages of this kind sent earlier do not count; only a new one ends the wait.
        const size_t before = sentCount(id);
        ASSERT_TRUE(host.loop.runUntil([&] { return sentCount(id) > before; }, 2min));
    }

    // The round trip is the time since the latest request.
    void raiseJrtt(OrvJrttResult result) {
        // Needs an earlier start request, which sets mRequestedAt. The time is split into seconds
        // and the milliseconds left over: 12345 ms becomes 12 and 345.
        const int64_t now = epochMillis();
        host.raise(SRM_JRTT_RESULT_EVENT,
                   OrvSrmJrttResultEventData{result, static_cast<uint32_t>(now - mRequestedAt),
                                             static_cast<uint32_t>(now / 1000),
                                             static_cast<uint32_t>(now % 1000)});
    }

    void raiseFigures(OrvSrmIcdResultEventData figures, const ConnectivityCheckRequest& check) {
        // The BSSID and transaction of the request replace whatever the caller put in, so the
        // figures belong to that check.
        figures.bssid = check.bssid;
        figures.transactionId = check.transactionId;
        host.raise(SRM_ICD_RESULT_EVENT, figures);
    }

    DeviceFiles device{pathOf("")};
    SimulatedKernel kernel{host};
    Answers answers;

private:
    void receive(const standin::Message& message) {
        if (message.id == REQUEST_CONNECTIVITY_CHECK) {
            // The request is copied into the closure, since the message is only a reference and
            // the answer is made after this call has returned.
            host.loop.post(kAnswerDelay, [this, check = message.as<ConnectivityCheckRequest>()] {
                answerCheck(check);
            });
        } else if (message.id == REQUEST_START_ACTIVE_PROBE) {
            mRequestedAt = epochMillis();
            // The size arrives as text in units of 1024 * 1024 bytes: "2.5" becomes 2621440 bytes.
            kernel.setDownload(std::atof(message.as<ActiveProbeRequest>().sizeMb) * 1024 * 1024);
            host.loop.post(kAnswerDelay, [this] {
                if (answers.download) raiseJrtt(*answers.download);
            });
        } else if (message.id == REQUEST_STOP_ACTIVE_PROBE) {
            kernel.setDownload(0);
        }
    }

    // Looks at answers only when the reply is due, so a test can still change them after the
    // request. Figures follow only a check that passed.
    void answerCheck(const ConnectivityCheckRequest& check) {
        if (!answers.check) return;
        host.raise(SRM_ICD_HTTP_RESULT_EVENT,
                   OrvSrmIcdHttpResultEventData{*answers.check, check.bssid, check.transactionId});
        if (answers.check == ICD_HTTP_PASSED && answers.figures) {
            raiseFigures(*answers.figures, check);
        }
    }

    int64_t mRequestedAt = 0;
    const std::shared_ptr<OrvPolicyConfig> mPolicy = OrvPolicyConfig::getSharedInstance();
    BrelNetlinkSocket mSocket{NETLINK_ROUTE, 0, false};
    std::vector<std::unique_ptr<Client>> mClients;  // they outlive the estimator

protected:
    // Must stay the last member: destruction runs in reverse order, so the estimator goes while
    // mSocket still exists.
    std::unique_ptr<BQSampling> sampling;
};
