/*
 * Delivers socket dumps message by message to a sampler with one engine attached. Policy and
 * profile parameters are set up once in the constructor and serve all runs, while each run builds
 * its own sockets, counter, sampler and engine. The network is announced and the engine attached
 * before the first message arrives. The seeds come from a simulated kernel with healthy flows,
 * stalled flows or both.
 */
#include <linux/inet_diag.h>

#include "SimulatedWorld.h"
#include "base/BrelByteCounter.h"
#include "fuzz/FuzzTarget.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"
#include "transport/TQEngine.h"
#include "transport/TQSampling.h"

namespace {

// The input is the kernel's dumps of TCP sockets, each ended by NLMSG_DONE. They go through the
// sampler to an engine's verdicts.
class SocketDiagFuzzer : public FuzzTarget {
public:
    SocketDiagFuzzer() {
        mPolicy->initialize(&host.com);
        require(mParameters.parseProfileXML(), "the example profile parses");
        mParameters.updateAndsfConfig(kSsid);
    }

private:
    std::vector<Bytes> seeds() override {
        // The association lasts only while the dumps are made; wifiDown() below ends it.
        host.associate(kSsid, kBssid);
        std::vector<Bytes> inputs = {polls(/*healthy=*/1, /*stalled=*/0), polls(0, 1), polls(1, 1)};
        inputs.push_back(withFirstSocketMapped(inputs.front()));
        host.wifiDown();
        return inputs;
    }

    Bytes polls(unsigned healthy, unsigned stalled) const {
        constexpr int kEnoughForAVerdict = 3;
        const Bytes request = standin::bytesOf(nlmsghdr{});
        SimulatedKernel kernel(host);
        kernel.setFlows(healthy, stalled);
        Bytes input;
        // Three dumps, each with its own NLMSG_DONE, give run() three sampling periods.
        for (int poll = 0; poll < kEnoughForAVerdict; ++poll) {
            std::ranges::copy(kernel.answer(NETLINK_SOCK_DIAG, request), std::back_inserter(input));
            std::ranges::copy(standin::NetlinkBuilder().message(NLMSG_DONE, 0).bytes(),
                              std::back_inserter(input));
        }
        return input;
    }

    // The first message must be a socket entry, because its body is rewritten as an inet_diag_msg.
    static Bytes withFirstSocketMapped(Bytes input) {
        auto& socket = *static_cast<inet_diag_msg*>(NLMSG_DATA(headerOf(input)));
        socket.idiag_family = AF_INET6;
        for (uint32_t* words : {socket.id.idiag_src, socket.id.idiag_dst}) {
            words[2] = htonl(0xffff);
            words[3] = std::exchange(words[0], 0);
        }
        return input;
    }

    void run(ByteSpan input) override {
        const SimulatedWorld world(host);
        BrelNetlinkSocket routeSocket(NETLINK_ROUTE, 0, true);
        BrelByteCounter counter;
        counter.InitializeLinks(&routeSocket);
        TQSampling sampler(host.timer, host.com, true);
        TQEngine engine([](bool, void*) {}, nullptr, nullptr, nullptr, mParameters, counter);
        host.raise(SRM_WLAN_STATUS_CHANGE_EVENT,
                   OrvSrmNetworkStatusEventData{.status = NETWORK_CONNECTED,
                                                .ifName = standin::Host::kWifiInterface});
        host.associate(kSsid, kBssid);
        sampler.Attach(&engine);

        for (Bytes& message : splitMessages(input)) {
            TQSampling::handleNlMsg(&sampler, headerOf(message), message.size());
            // In this loop, time passes only at the end of a dump, so the sockets of one dump
            // share a sampling period.
            if (readPrefix<nlmsghdr>(message).nlmsg_type == NLMSG_DONE) runFor(TQSampling::kPeriod);
        }
    }

    const std::shared_ptr<OrvPolicyConfig> mPolicy = OrvPolicyConfig::getSharedInstance();
    HuxConfigParameters mParameters{host.srm, {}, DeviceFiles::kOperator, nullptr, "voice"};
};

}  // namespace

std::unique_ptr<FuzzTarget> makeFuzzTarget() {
    return std::make_unique<SocketDiagFuzzer>();
}
