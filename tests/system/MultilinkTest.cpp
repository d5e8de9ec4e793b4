#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <thread>

#include "multilink/LatencyProbe.h"
#include "multilink/LinkQualityEstimator.h"
#include "multilink/MultilinkFixtures.h"
#include "support/NetworkTest.h"

namespace {

using standin::Bytes;
using standin::Host;
using standin::setField;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// A DNS server for the names under "test", in the network namespace that it is made in. It ends
// with this object, or with this process.
class Dnsmasq {
public:
    Dnsmasq() {
        int ends[2] = {-1, -1};
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        mLog.reset(ends[0]);
        mPid = spawn(UniqueFd(ends[1]));
        // It says nothing before its sockets are bound.
        char line[256] = {};
        EXPECT_GT(read(mLog.get(), line, sizeof line - 1), 0);
        EXPECT_THAT(line, testing::StartsWith("dnsmasq"));
    }
    Dnsmasq(const Dnsmasq&) = delete;
    Dnsmasq& operator=(const Dnsmasq&) = delete;
    ~Dnsmasq() {
        if (mPid > 0 && kill(mPid, SIGKILL) == 0) waitpid(mPid, nullptr, 0);
    }

private:
    // Without --no-daemon it would change to a user that this namespace does not have.
    static constexpr const char* kCommand = R"(PATH=$PATH:/usr/sbin:/sbin
        exec dnsmasq --no-daemon --conf-file=/dev/null --no-resolv --no-hosts --local=/test/ \
            --host-record=server.test,203.0.113.1,2001:db8:ffff::1 --cname=probe.test,server.test \
            --host-record=v6only.test,2001:db8:ffff::1 --cname=dangling.test,v6only.test \
            --host-record=refusing.test,192.0.2.1)";

    static pid_t spawn(const UniqueFd& log) {
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child != 0) return child;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(log.get(), STDERR_FILENO);
        if (getppid() == parent) execl("/bin/sh", "sh", "-c", kCommand, nullptr);
        _exit(EXIT_FAILURE);
    }

    UniqueFd mLog;
    pid_t mPid = -1;
};

// On the virtual clock a try that succeeds takes no time.
class RealMultilink : public NetworkTest {
protected:
    static constexpr uint16_t kOwnDnsPort = 5353;

    void SetUp() override {
        NetworkTest::SetUp();
        if (!isIsolated()) return;
        onInternet([&] { dnsmasq.emplace(); });
        listener = listenOn(kServer, 80);
        host.associate(kSsid, kBssid);
        wlan = host.resources.wlan;
        writeFile(kTolvConfigPath, tolvConfig({{"latency_count", "2"}}));
    }

    // Probes the Wi-Fi alone, which must leave no descriptor open.
    static uint32_t probe(const char* name, int timeoutSeconds, int tries = 1) {
        const TolvConfig config{.maxTcpConnects = tries,
                                .dnsTimeout = static_cast<float>(timeoutSeconds),
                                .probeHost = name};
        const LinkRecord link{.v4Addr = Host::kWifiAddress, .netHandle = Host::kWifiNetwork};
        const size_t before = openDescriptorCount();
        const uint32_t millis = LatencyProbe(kPrimaryLink, link, config).establishTcpSessions();
        EXPECT_EQ(openDescriptorCount(), before) << name;
        return millis;
    }

    // A socket that takes dnsmasq's place for the Wi-Fi.
    static UniqueFd ownDnsServer() {
        UniqueFd fd(socket(AF_INET, SOCK_DGRAM, 0));
        const BrelVeshSockAddrUnion address = addressOf("127.0.0.1", kOwnDnsPort);
        EXPECT_EQ(bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        standin::addNetwork(Host::kWifiNetwork, {kWifiNetId, "127.0.0.1", kOwnDnsPort});
        return fd;
    }

    static void answerAfter(const UniqueFd& server, std::chrono::milliseconds delay,
                            const Bytes& answer) {
        pollfd query{.fd = server.get(), .events = POLLIN};
        ASSERT_EQ(poll(&query, 1, 60'000), 1);
        sockaddr asker{};
        socklen_t length = sizeof asker;
        recvfrom(server.get(), nullptr, 0, 0, &asker, &length);
        standin::advanceVirtualClock(delay);
        sendto(server.get(), answer.data(), answer.size(), 0, &asker, length);
    }

    std::optional<Dnsmasq> dnsmasq;
    UniqueFd listener;
    _Wlan wlan;
    _TolvRatInfo secondary = secondaryLink();
};

TEST_F(RealMultilink, EachLinkIsProbedOverIpv4OrElseOverIpv6) {
    const UniqueFd listener6 = listenOn(kServer6, 80);
    writeFile(kTolvConfigPath, tolvConfig({{"dns_timeout", "30"}}));
    setField(wlan.v6Addr, kWifiAddress6);
    setField(secondary.v6Addr, kCellAddress6);
    LinkQualityEstimator estimator(host.com, host.timer, host.srm, nullptr);

    estimator.startLinkQualityEstimator(wlan, secondary);
    EXPECT_THAT(acceptedFrom(listener, 2),
                UnorderedElementsAre(Host::kWifiAddress, Host::kCellAddress));
    EXPECT_THAT(acceptedFrom(listener6, 0), IsEmpty());

    setField(wlan.v4Addr, "");
    setField(secondary.v4Addr, "");
    estimator.updateTolvLinkProperties(wlan, secondary);
    runFor(30s);
    EXPECT_THAT(acceptedFrom(listener, 0), IsEmpty());
    EXPECT_THAT(acceptedFrom(listener6, 2), UnorderedElementsAre(kWifiAddress6, kCellAddress6));
}

TEST_F(RealMultilink, ThePreferenceLeavesALinkThatStopsAnswering) {
    LinkQualityEstimator estimator(host.com, host.timer, host.srm, nullptr);
    estimator.startLinkQualityEstimator(wlan, secondary);
    onInternet([] { shell("ip route add blackhole 198.51.100.2/32"); });

    runFor(30s);
    EXPECT_THAT(host.reports.preferredInterfaces, ElementsAre("rmnet0"));
    runFor(30s);
    EXPECT_THAT(host.reports.preferredInterfaces, ElementsAre("rmnet0", "wlan0"));

    estimator.startLinkQualityEstimator(wlan, secondary);
    EXPECT_THAT(host.reports.preferredInterfaces, ElementsAre("rmnet0", "wlan0", "rmnet0"))
        << "a start forgets the measurements before it";
}

TEST_F(RealMultilink, ATryThatFailsCostsTheTimeout) {
    EXPECT_EQ(probe("probe.test", 70), 0U);
    for (const char* name : {"absent.test", "dangling.test", "refusing.test", "not..a.name"}) {
        EXPECT_EQ(probe(name, 70), 70'000U) << name;
    }

    shell("ip route add 203.0.113.1/32 dev lo table 100");
    standin::addNetwork(Host::kWifiNetwork, {kWifiNetId, "192.0.2.1"});
    EXPECT_EQ(probe("probe.test", 1), 1000U) << "the connection is never answered";

    const UniqueFd silent = ownDnsServer();
    EXPECT_EQ(probe("probe.test", 1), 1000U) << "the query is never answered";
}

TEST_F(RealMultilink, AMeasurementIsTheAverageOfItsTries) {
    // Of several addresses the last is taken.
    const Bytes whole = dnsAnswer({{ns_t_a, {192, 0, 2, 1}}, {ns_t_a, {203, 0, 113, 1}}});
    const Bytes truncated(whole.begin(), whole.end() - 1);
    const UniqueFd server = ownDnsServer();
    const std::jthread answers([&] {
        answerAfter(server, 120ms, whole);
        answerAfter(server, 10ms, truncated);
        answerAfter(server, 80ms, whole);
    });
    EXPECT_EQ(probe("a", 20, 3), (120 + 20'000 + 80) / 3U);
}

TEST_F(RealMultilink, DescriptorsMayHaveHighNumbers) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    if (limit.rlim_max < 2 * FD_SETSIZE) GTEST_SKIP() << "this process may not have any";
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<UniqueFd> taken(FD_SETSIZE);
    for (UniqueFd& fd : taken) fd.reset(dup(listener.get()));

    EXPECT_EQ(probe("probe.test", 30), 0U);
}

}  // namespace
