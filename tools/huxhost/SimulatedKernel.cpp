/*
 * Answers netlink requests from a model of the Wi-Fi: a received-byte counter and a list of TCP
 * sockets. The counter does not run by itself; receive adds what the rates have yielded since it
 * last ran, and it is called before a rate changes and before the counter is reported. The socket
 * list is built afresh for each request from the two flow counts.
 */
#include "SimulatedKernel.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <netinet/tcp.h>

#include <climits>

using standin::Host;
using standin::NetlinkBuilder;

namespace {

constexpr const char* kServerAddress = "203.0.113.1";
constexpr uint16_t kServerPort = 443;
constexpr uint16_t kFirstLocalPort = 1024;

// Milliseconds since each last happened. A stalled download still hears acknowledgements, but no
// data.
constexpr tcp_info kHealthy{.tcpi_state = TCP_ESTABLISHED,
                            .tcpi_last_data_sent = 60'000,
                            .tcpi_last_data_recv = 10,
                            .tcpi_last_ack_recv = 10};
constexpr tcp_info kStalled{.tcpi_state = TCP_ESTABLISHED,
                            .tcpi_last_data_sent = 60'000,
                            .tcpi_last_data_recv = 2000,
                            .tcpi_last_ack_recv = 100};

}  // namespace

void SimulatedKernel::setTraffic(double bitsPerSecond) {
    // Settles the time already passed at the old rate. After 10 s at 8 Mbit/s, 10,000,000 bytes
    // are counted first; otherwise the new rate would apply to those seconds too.
    receive();
    mTrafficBps = bitsPerSecond;
}

void SimulatedKernel::setFlows(unsigned healthy, unsigned stalled) {
    mHealthyFlows = healthy;
    mStalledFlows = stalled;
}

void SimulatedKernel::setDownloadSpeed(double bitsPerSecond) {
    receive();
    mDownloadBps = bitsPerSecond;
}

void SimulatedKernel::setDownload(double bytes) {
    receive();
    mBytesToDownload = bytes;
}

standin::Bytes SimulatedKernel::answer(int protocol, std::span<const uint8_t> request) {
    NetlinkBuilder reply(request);
    if (protocol == NETLINK_SOCK_DIAG) {
        if (isWifiUp()) addSockets(reply);
    } else if (reply.requestType() == RTM_GETLINK) {
        receive();
        reply.link("lo", 0).link(Host::kCellInterface, 0);
        reply.link(mHost.resources.wifiInterface, static_cast<uint64_t>(mReceivedBytes));
    }
    return reply.bytes();
}

void SimulatedKernel::receive() {
    const auto now = standin::timeSinceBoot();
    // The mark moves even when the Wi-Fi is down, so a span that finds it down is not counted
    // later.
    const std::chrono::duration<double> elapsed = now - std::exchange(mReceivedUntil, now);
    if (!isWifiUp()) return;
    // If this runs once a second at 20 Mbit/s, a download of 5,242,880 bytes yields 2,500,000
    // twice and then the last 242,880, so the remainder never falls below zero.
    const double downloaded = std::min(mBytesToDownload, mDownloadBps / CHAR_BIT * elapsed.count());
    mBytesToDownload -= downloaded;
    mReceivedBytes += downloaded + mTrafficBps / CHAR_BIT * elapsed.count();
}

void SimulatedKernel::addSockets(NetlinkBuilder& reply) const {
    inet_diag_msg socket{.idiag_family = AF_INET, .idiag_state = TCP_ESTABLISHED};
    socket.id.idiag_src[0] = inet_addr(Host::kWifiAddress);
    socket.id.idiag_dst[0] = inet_addr(kServerAddress);
    socket.id.idiag_dport = htons(kServerPort);
    for (unsigned flow = 0; flow < mHealthyFlows + mStalledFlows; ++flow) {
        socket.id.idiag_sport = htons(kFirstLocalPort + flow);
        reply.message(TCPDIAG_GETSOCK, socket)
            .attribute(INET_DIAG_INFO, flow < mHealthyFlows ? kHealthy : kStalled);
    }
}
