#include <netinet/tcp.h>

#include <climits>

#include "base/DescriptorWatch.h"
#include "support/LibraryTest.h"
#include "support/NetworkTest.h"

namespace {

using testing::ElementsAre;

// Four times the example profile's threshold, and a quarter of it.
constexpr const char* kFastLink = "8mbit";
constexpr const char* kSlowLink = "500kbit";

constexpr uint16_t kPort = 443;
// Only a test that fails waits this long.
constexpr auto kPatience = 40s;

// Both ends of a TCP download, served by the host's loop. It has no end of its own.
class Download {
public:
    Download(OrvCom& com, UniqueFd receiver, const UniqueFd& listener)
        : mReceiver(std::move(receiver)), mSender(accept(listener.get(), nullptr, nullptr)) {
        // Little is in flight, so that the link loses nothing and falls silent soon after the
        // sender.
        setOption(mSender, SOL_SOCKET, SO_SNDBUF, kChunk);
        setOption(mReceiver, SOL_SOCKET, SO_KEEPALIVE, 1);
        setOption(mReceiver, IPPROTO_TCP, TCP_KEEPIDLE, 1);
        mWatch.watch(com, mReceiver.get(), onReadable, this);
        sendChunk();
    }

    // The sender still answers the receiver's keepalive, once a second.
    void stall() { mStalled = true; }
    void sendChunk() { send(mSender.get(), mBuffer.data(), kChunk, MSG_DONTWAIT); }

    double receivedKbps() const {
        const std::chrono::duration<double, std::milli> elapsed = standin::timeSinceBoot() - mStart;
        return mReceivedBytes * CHAR_BIT / elapsed.count();
    }

private:
    static constexpr int kChunk = 32 * 1024;

    static void setOption(const UniqueFd& fd, int level, int option, int value) {
        EXPECT_EQ(setsockopt(fd.get(), level, option, &value, sizeof value), 0);
    }

    static void onReadable(int fd, void* download) {
        auto& self = *static_cast<Download*>(download);
        for (ssize_t count; (count = recv(fd, self.mBuffer.data(), kChunk, MSG_DONTWAIT)) > 0;) {
            self.mReceivedBytes += static_cast<double>(count);
        }
        if (!self.mStalled) self.sendChunk();
    }

    UniqueFd mReceiver;
    UniqueFd mSender;
    DescriptorWatch mWatch;
    std::array<char, kChunk> mBuffer{};
    std::chrono::nanoseconds mStart = standin::timeSinceBoot();
    double mReceivedBytes = 0;
    bool mStalled = false;
};

// The whole library on the real clock, judging real TCP by what the real kernel tells it. Only the
// radio and the servers' answers are simulated.
class RealNetwork : public NetworkTest, public LibraryTest {
protected:
    RealNetwork() : LibraryTest(SimulatedWorld::Netlink::kRealKernel) { standin::useRealClock(); }

    void shapeWifi(const std::string& rate) {
        onInternet([&] { shell("tc qdisc add dev ap0 root tbf burst 8k limit 1m rate " + rate); });
        mListener = listenOn(kServer, kPort);
    }

    void startDownload() {
        download.emplace(host.com, connectTo(kServer, kPort, kWifiNetId), mListener);
    }

    Verdicts awaitVerdict(Client& client, std::chrono::seconds limit = kPatience) {
        host.loop.runUntil([&] { return !client.verdicts.empty(); }, limit);
        return client.take();
    }

    // `length` stretches the download to some seconds, beside which a busy machine's delays are
    // small.
    void expectJudged(const char* link, int length, HuxResult verdict) {
        shapeWifi(link);
        device.writePolicy({{"T_passiveBQE", 1}, {"cong2slow", length}});
        double receivedKbps = 0;
        world.onMessage = [&](const standin::Message& message) {
            if (message.id == REQUEST_START_ACTIVE_PROBE) startDownload();
            if (message.id != REQUEST_STOP_ACTIVE_PROBE) return;
            receivedKbps = download->receivedKbps();
            download.reset();
        };
        Client& client = addClient();
        host.wifiUp(kSsid, kBssid);

        EXPECT_THAT(awaitVerdict(client), ElementsAre(verdict));
        const auto findings = sent<PostFindingsRequest>();
        ASSERT_EQ(findings.size(), 1U);
        EXPECT_NEAR(findings[0].throughputKbps, receivedKbps, 0.25 * receivedKbps);
        std::printf("measured %u kbit/s, received %.0f\n", findings[0].throughputKbps,
                    receivedKbps);
    }

    std::optional<Download> download;

private:
    UniqueFd mListener;
};

TEST_F(RealNetwork, AFastLinkIsGoodAndMeasuredAsItsReceiverSawIt) {
    expectJudged(kFastLink, 32, kGood);
}

TEST_F(RealNetwork, ASlowLinkIsBadAndMeasuredAsItsReceiverSawIt) {
    expectJudged(kSlowLink, 10, kSlow);
}

TEST_F(RealNetwork, ASlowDownloadIsGoodUntilItStalls) {
    shapeWifi(kSlowLink);
    // A socket counts from this long after it last sent data, and for this long after it last
    // received some.
    device.writePolicy({{"SOCK_ACTIVE_THRESH", 5000}});
    Client& client = addClient("voice", {{"BQE_Disabled", true}});
    startDownload();
    host.wifiUp(kSsid, kBssid);
    ASSERT_THAT(awaitVerdict(client), ElementsAre(kGood));
    ASSERT_THAT(awaitVerdict(client, 11s), ElementsAre()) << "it has counted in three polls";

    download->stall();
    Verdicts verdicts;
    // A machine that was too busy to poll while the socket counted is shown the stall again.
    for (int attempt = 0; attempt < 4 && verdicts.empty(); ++attempt) {
        download->sendChunk();
        verdicts = awaitVerdict(client, 10s);
    }
    EXPECT_THAT(verdicts, ElementsAre(kStalled));
}

}  // namespace
