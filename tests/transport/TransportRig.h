#pragma once

#include <sys/socket.h>

#include "base/BrelByteCounter.h"
#include "base/Log.h"
#include "base/UniqueFd.h"
#include "connectivity/BrelInetConnectivityDetector.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"
#include "support/DeviceFiles.h"
#include "support/HostTest.h"
#include "transport/TQEngine.h"
#include "transport/TQSampling.h"

// The peer that asked the host about the backhaul.
class Asker {
public:
    Asker() {
        int ends[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends), 0);
        mHostEnd.reset(ends[0]);
        mOwnEnd.reset(ends[1]);
    }

    int fd() const { return mHostEnd.get(); }

    // The results that have come since the last call.
    std::vector<int> replies() const {
        std::vector<int> results;
        for (OrvIpcRspMsg_s reply; read(mOwnEnd.get(), &reply, sizeof reply) == sizeof reply;) {
            results.push_back(int{reply.result});
        }
        return results;
    }

private:
    UniqueFd mHostEnd;
    UniqueFd mOwnEnd;
};

// A sampler and what the factory would put around it, on the Wi-Fi, over either kind of fixture.
template <typename Fixture>
class TransportRig : public Fixture {
protected:
    // What a detector would be.
    struct Client {
        explicit Client(TransportRig& rig)
            : engine(std::make_unique<TQEngine>(onVerdict, this, onBrokenBackhaul, this, rig.params,
                                                rig.counter)) {
            rig.sampler->Attach(engine.get());
        }

        static void onVerdict(bool pass, void* client) {
            auto& self = *static_cast<Client*>(client);
            self.verdicts += pass ? '+' : '-';
            self.whenCalled();
        }

        static bool onBrokenBackhaul(void* client) {
            auto& self = *static_cast<Client*>(client);
            ++self.alarms;
            self.whenCalled();
            return self.declaresFailure;
        }

        std::string verdicts;  // '+' for each pass and '-' for each failure
        int alarms = 0;
        bool declaresFailure = false;
        std::function<void()> whenCalled = [] {};
        std::unique_ptr<TQEngine> engine;
    };

    void start() {
        policy->initialize(&this->host.com);
        counter.InitializeLinks(&routeSocket.emplace(NETLINK_ROUTE, 0, false));
        sampler.emplace(this->host.timer, this->host.com, isVerboseLogging());
        this->host.wifiUp(this->kSsid, this->kBssid);
        useProfile({});
    }

    void useProfile(const XmlChanges& changes) {
        DeviceFiles(this->pathOf("")).writeProfile("voice", changes);
        ASSERT_TRUE(params.parseProfileXML());
        params.updateAndsfConfig(this->kSsid);
    }

    void useServerUri(const std::string& uri) {
        standin::setField(policy->getModulesConfiguration()->icd.ICD_HTTP_URI, uri);
    }

    // Lets the thread finish and the sampler hear of it, while no virtual time passes.
    void awaitDescriptorCount(size_t count) {
        const auto settled = [&] { return this->openDescriptorCount() == count; };
        ASSERT_TRUE(this->host.loop.awaitDescriptors(settled, 60s));
    }

    // One whole connect test, which must leave no descriptor open.
    void ask(const Asker& asker) {
        const size_t before = this->openDescriptorCount();
        sampler->resetConnectTestHistory();
        ASSERT_EQ(sampler->detectBrokenBackhaul(asker.fd()), BREL_RET_PENDING);
        awaitDescriptorCount(before);
    }

    std::shared_ptr<OrvPolicyConfig> policy = OrvPolicyConfig::getSharedInstance();
    std::optional<BrelInetConnectivityDetector> icd{&this->host.timer};
    HuxConfigParameters params{this->host.srm, {}, DeviceFiles::kOperator, nullptr, "voice"};
    std::optional<BrelNetlinkSocket> routeSocket;
    BrelByteCounter counter;
    std::optional<TQSampling> sampler;
};
