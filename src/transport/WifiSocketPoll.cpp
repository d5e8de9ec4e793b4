#include "transport/WifiSocketPoll.h"

#include <linux/inet_diag.h>

#include "base/Ipv4Config.h"
#include "base/Log.h"
#include "base/Netlink.h"
#include "platform/InterfaceConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kTransport;

constexpr uint8_t extension(int attribute) {
    return 1 << (attribute - 1);
}

constexpr uint32_t kEveryState = (1 << (TCP_CLOSING + 1)) - (1 << TCP_ESTABLISHED);

// In this form of the request the kernel answers for IPv6 too, whatever the family.
constexpr inet_diag_req kRequest{.idiag_family = AF_INET,
                                 .idiag_ext = extension(INET_DIAG_INFO) |
                                              extension(INET_DIAG_VEGASINFO) |
                                              extension(INET_DIAG_CONG),
                                 .idiag_states = kEveryState};
static_assert(sizeof kRequest == 60 && kRequest.idiag_ext == 14 && kEveryState == 0xffe);

struct Ipv4Ends {
    in_addr_t source;
    in_addr_t destination;
};

bool isMapped(const uint32_t (&words)[4], const char* end, bool verbose) {
    if (words[0] == 0 && words[1] == 0 && words[2] == htonl(0xffff)) return true;
    if (verbose) {
        HUX_LOGI("AF_INET6 unsupported for unmapped %s address %08x%08x%08x%08x", end,
                 ntohl(words[0]), ntohl(words[1]), ntohl(words[2]), ntohl(words[3]));
    }
    return false;
}

// An IPv6 socket with mapped addresses speaks IPv4 on the wire.
std::optional<Ipv4Ends> ipv4EndsOf(const inet_diag_msg& socket, bool verbose) {
    const inet_diag_sockid& id = socket.id;
    if (socket.idiag_family == AF_INET) return Ipv4Ends{id.idiag_src[0], id.idiag_dst[0]};
    if (socket.idiag_family != AF_INET6) {
        if (verbose) HUX_LOGI("Unsupported address family %d", socket.idiag_family);
    } else if (isMapped(id.idiag_src, "src", verbose) && isMapped(id.idiag_dst, "dst", verbose)) {
        return Ipv4Ends{id.idiag_src[3], id.idiag_dst[3]};
    }
    return std::nullopt;
}

std::optional<ByteSpan> findTcpInfo(const NetlinkMessage& message) {
    // Connections that are closing or half open come without attributes.
    if (message.payload().size() == sizeof(inet_diag_msg)) HUX_LOGD("nlen computed = %d", 0);
    for (const auto& [type, payload] : message.attributesAfter<inet_diag_msg>()) {
        if (type == INET_DIAG_INFO) return payload;
    }
    return std::nullopt;
}

void logSocket(const WifiSocketPoll::Socket& socket, uint32_t interface) {
    const std::string source = socket.source.toString();
    const std::string destination = socket.destination.toString();
    const tcp_info& info = socket.info;
    HUX_LOGD("update TQE data on socket %d %s -> %s", interface, source.c_str(),
             destination.c_str());
    HUX_LOGD(
        "socket %s -> %s, tinfo st %u ca_st %u lds %u ldr %u lar %u snd_cwnd %u snd_sst %u rcv_sst "
        "%u rtt %u rttvar %u rcv_rtt %u unacked %u sacked %u lost %u retrans %u fackets %u opt %u",
        source.c_str(), destination.c_str(), info.tcpi_state, info.tcpi_ca_state,
        info.tcpi_last_data_sent, info.tcpi_last_data_recv, info.tcpi_last_ack_recv,
        info.tcpi_snd_cwnd, info.tcpi_snd_ssthresh, info.tcpi_rcv_ssthresh, info.tcpi_rtt,
        info.tcpi_rttvar, info.tcpi_rcv_rtt, info.tcpi_unacked, info.tcpi_sacked, info.tcpi_lost,
        info.tcpi_retrans, info.tcpi_fackets, info.tcpi_options);
}

}  // namespace

WifiSocketPoll::WifiSocketPoll(bool verbose)
    : mDiagSocket(NETLINK_SOCK_DIAG, 0, isVerboseLogging()), mVerbose(verbose) {}

void WifiSocketPoll::followWifi(const OrvSrmNetworkStatusEventData& wifi) {
    mWifiAddr = kNoAddress;
    mWifiMask = kWholeMask;
    mUnreadInterface.clear();
    if (wifi.status != NETWORK_CONNECTED) return;
    if (!wifi.ifName) {
        HUX_LOGW("handleWlanStatusChange got null iface, address not updated");
        return;
    }
    mUnreadInterface = wifi.ifName;
    readWifiAddress();
}

void WifiSocketPoll::readWifiAddress() {
    const Ipv4Config config = readIpv4Config(mUnreadInterface.c_str());
    mWifiAddr = config.address;
    mWifiMask = prefixLengthToIpv4Netmask(config.prefixLength);
    if (config.couldAsk) mUnreadInterface.clear();
}

void WifiSocketPoll::dump(BrelNetlinkSocket::Handler handler, void* context) {
    if (!mUnreadInterface.empty()) readWifiAddress();
    const uint32_t sequence = sendDumpRequest(mDiagSocket, TCPDIAG_GETSOCK, kRequest);
    mDiagSocket.NetlinkRecv(sequence, handler, context);
}

const WifiSocketPoll::Socket* WifiSocketPoll::read(const nlmsghdr* message, unsigned length) {
    const NetlinkMessage reply(message, length);
    inet_diag_msg body;
    if (reply.type() != TCPDIAG_GETSOCK || !readWhole(reply.payload(), body)) return nullptr;
    const auto info = findTcpInfo(reply);
    const auto ends = ipv4EndsOf(body, mVerbose);
    if (!info || !ends || !isValidTqeSocket(ends->source, ends->destination)) return nullptr;

    setIpv4SockAddr(mSocket.source, ends->source, body.id.idiag_sport);
    setIpv4SockAddr(mSocket.destination, ends->destination, body.id.idiag_dport);
    readPrefix(*info, mSocket.info);
    if (mVerbose) logSocket(mSocket, body.id.idiag_if);
    return &mSocket;
}

bool WifiSocketPoll::isValidTqeSocket(in_addr_t source, in_addr_t destination) const {
    const bool beyondSubnet = ((source ^ destination) & mWifiMask) != 0;
    if (mWifiAddr != kNoAddress && source == mWifiAddr && beyondSubnet) return true;
    if (mVerbose) logInvalid(source, destination);
    return false;
}

void WifiSocketPoll::logInvalid(in_addr_t source, in_addr_t destination) const {
    HUX_LOGD("not valid socket for TQE DBD: src %u dst %u mWifiaddr %u mWifiMask %u", source,
             destination, mWifiAddr, mWifiMask);
}
