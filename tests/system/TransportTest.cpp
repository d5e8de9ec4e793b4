/*
 * Runs the sampler and its connect test over real sockets, so that verdicts come from the kernel's
 * own dump of them. SetUp prepares the network and, only where it is isolated, starts the rig and
 * points the connect test at the test server. The tests then open sockets, let virtual time run,
 * and read the results from a Client's verdicts and alarms or from an Asker's replies.
 */
#include <sys/eventfd.h>

#include "support/Exhausted.h"
#include "support/NetworkTest.h"
#include "transport/TransportRig.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class RealTransport : public TransportRig<NetworkTest> {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        if (!isIsolated()) return;
        // This must come before start(), which reads the verbosity once and hands it to the
        // sampler; the first test counts log lines.
        standin::setProperty(standin::kLoggingProperty, std::to_string(OrvLog::kVerbose));
        start();
        useServerUri(std::string("http://") + kServer + "/check");
    }

    static std::string localEnd(const UniqueFd& fd) {
        BrelVeshSockAddrUnion address;
        socklen_t length = sizeof address;
        getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
        return standin::Host::kWifiAddress + (":" + std::to_string(address.port()));
    }
};

TEST_F(RealTransport, TheSamplerPicksTheWifisDownloadsOutOfAKernelDump) {
    const UniqueFd listeners[] = {listenOn("0.0.0.0", 443), listenOn(kServer6, 444)};
    // One socket is on cellular, one stays inside the Wi-Fi's own subnet and one has an IPv6 peer,
    // so none leads to a verdict.
    const UniqueFd ignored[] = {connectTo(kServer, 443, kCellNetId),
                                connectTo("192.0.2.1", 443, kWifiNetId),
                                connectTo(kServer6, 444, kWifiNetId)};
    const Client client(*this);
    runFor(2s);
    EXPECT_EQ(client.verdicts, "");

    const UniqueFd counted[] = {connectTo(kServer, 443, kWifiNetId),
                                connectTo("::ffff:203.0.113.1", 443, kWifiNetId)};
    runFor(2s);

    EXPECT_EQ(client.verdicts, "+");
    EXPECT_EQ(logged("update TQE data on socket"), 2U);
    for (const UniqueFd& fd : counted) {
        EXPECT_EQ(logged("socket " + localEnd(fd) + " -> 203.0.113.1:443, tinfo st 1 "), 1U);
    }
}

TEST_F(RealTransport, AWifiThatCameUpWithNoDescriptorToSpareIsJudgedAllTheSame) {
    const UniqueFd listener = listenOn(kServer, 443);
    const UniqueFd download = connectTo(kServer, 443, kWifiNetId);
    const Client client(*this);
    {
        const Exhausted fault(RLIMIT_NOFILE);
        host.wifiUp(kSsid, kOtherBssid);
    }
    runFor(2s);
    EXPECT_EQ(client.verdicts, "+");
}

TEST_F(RealTransport, TheConnectTestPassesOverTheWifiAndFailsOnARefusingPort) {
    const Client client(*this);
    const Asker asker;
    ask(asker);
    EXPECT_THAT(asker.replies(), ElementsAre(BREL_RET_ERROR));

    const UniqueFd listener = listenOn(kServer, 80);
    ask(asker);
    ASSERT_THAT(asker.replies(), ElementsAre(BREL_RET_OK));
    EXPECT_EQ(client.alarms, 1);
    EXPECT_THAT(acceptedFrom(listener, 1), ElementsAre(standin::Host::kWifiAddress));
}

TEST_F(RealTransport, ASilentServerTimesOutAndTheLateOutcomeGoesNowhere) {
    const UniqueFd listener = listenOn(kServer, 80);
    // The server's answers to the Wi-Fi address are dropped, so the connection is neither made nor
    // refused and only the timeout, at 4 s, can end the test.
    onInternet([] { shell("ip route add blackhole 192.0.2.2/32"); });
    const Client client(*this);
    const Asker asker;
    const size_t idle = openDescriptorCount();
    const int eventFdNumber = UniqueFd(eventfd(0, 0)).get();

    ASSERT_EQ(sampler->detectBrokenBackhaul(asker.fd()), BREL_RET_PENDING);
    // Until then the thread has no socket that could take the number.
    awaitDescriptorCount(idle + 3);
    runFor(3999ms);
    EXPECT_THAT(asker.replies(), IsEmpty());
    runFor(1ms);
    EXPECT_THAT(asker.replies(), ElementsAre(BREL_RET_ERROR));

    // The kernel gives out the lowest free number, so this takes the one that the timed-out test
    // gave up. If the thread still wrote to that number, the counter would leave zero and the read
    // below would succeed instead of returning -1.
    const UniqueFd successor(eventfd(0, EFD_NONBLOCK));
    ASSERT_EQ(successor.get(), eventFdNumber);
    onInternet([] { shell("ip route delete blackhole 192.0.2.2/32"); });
    awaitDescriptorCount(idle + 1);

    eventfd_t value = 0;
    EXPECT_EQ(eventfd_read(successor.get(), &value), -1);
    EXPECT_THAT(asker.replies(), IsEmpty());
    EXPECT_EQ(client.alarms, 1);
}

}  // namespace
