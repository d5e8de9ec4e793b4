/*
 * Measures how quickly one network link can look up a probe host and open a TCP connection to it.
 * Each try opens a fresh socket tied to the network, resolves the host through that same network,
 * connects, and yields the elapsed milliseconds. establishTcpSessions() averages the tries and
 * charges a failed one with the full timeout. The address family is fixed at construction and
 * decides the record type, address size and socket address throughout. The methods are const and
 * carry nothing over from one try to the next.
 */
#include "multilink/LatencyProbe.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <fcntl.h>
#include <poll.h>

#include <array>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kMultilink;

constexpr uint16_t kHttpPort = 80;
constexpr size_t kLargestAnswer = 8192;

// All that the two families' probes differ in.
struct FamilyTraits {
    const char* name;
    ns_type recordType;
    size_t addressSize;
    socklen_t socketAddressSize;
};

constexpr FamilyTraits traitsOf(int family) {
    return family == AF_INET
               ? FamilyTraits{"v4", ns_t_a, sizeof(in_addr), sizeof(sockaddr_in)}
               : FamilyTraits{"V6", ns_t_aaaa, sizeof(in6_addr), sizeof(sockaddr_in6)};
}

// As poll for one descriptor, whose number may be too high for select.
int waitFor(int fd, short events, int timeoutMillis) {
    pollfd wanted{.fd = fd, .events = events};
    return poll(&wanted, 1, timeoutMillis);
}

bool setBlocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        HUX_LOGE("Error fcntl(..., F_GETFL) (%s)\n", errnoText().c_str());
        return false;
    }
    // Changes the one flag and writes the others back as they were read.
    if (fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0) {
        HUX_LOGE("Error fcntl(..., F_SETFL) (%s)\n", errnoText().c_str());
        return false;
    }
    return true;
}

// Goes from the back and takes the first text that parses, so of several good addresses the last
// one wins.
std::optional<BrelVeshSockAddrUnion> lastUsable(const std::vector<std::string>& texts, int family) {
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        // The larger of the two address types, so it has room for either family.
        in6_addr bytes{};
        if (inet_pton(family, text->c_str(), &bytes) != 1) {
            HUX_LOGW("%s:%d Invalid address / Address not supported %s", HUX_HERE, text->c_str());
            continue;
        }
        HUX_LOGT("%s:%d Found address: %s", HUX_HERE, text->c_str());
        BrelVeshSockAddrUnion server;
        BrelSetupVeshSockAddr(server, family, &bytes, htons(kHttpPort));
        return server;
    }
    return std::nullopt;
}

void logConnectError() {
    HUX_LOGE("Error connecting %d - %s\n", errno, errnoText().c_str());
}

// A socket also becomes writable when its connection attempt has failed, so the outcome must be
// fetched from SO_ERROR. That error arrives in the variable and not in errno.
bool hasConnected(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) {
        HUX_LOGE("Error in getsockopt() %d - %s\n", errno, errnoText().c_str());
        return false;
    }
    if (error != 0) {
        HUX_LOGE("Error in delayed connection() %d - %s\n", error, errorText(error).c_str());
    }
    return error == 0;
}

bool awaitConnection(int fd, int timeoutMillis) {
    HUX_LOGT("EINPROGRESS in connect() - selecting\n");
    const int ready = waitFor(fd, POLLOUT, timeoutMillis);
    if (ready > 0) return hasConnected(fd);
    // An interrupted wait is not resumed; it ends the try just as a timeout does.
    if (ready == 0 || errno == EINTR) {
        HUX_LOGE("Timeout in select() - Cancelling!\n");
    } else {
        logConnectError();
    }
    return false;
}

}  // namespace

// IPv6 is used just when the link has no IPv4 address. The configured timeout is in seconds, so
// 1.5 becomes 1500 ms, and a huge value is capped instead of overflowing the int that poll takes.
LatencyProbe::LatencyProbe(int link, const LinkRecord& record, const TolvConfig& config)
    : mLink(link),
      mNetwork(record.netHandle),
      mFamily(record.v4Addr.empty() ? AF_INET6 : AF_INET),
      mConfig(config),
      mTimeoutMillis(saturate<int>(static_cast<double>(config.dnsTimeout) * kMillisPerSecond)) {}

// Needs maxTcpConnects to be at least 1, as the sum is divided by it. With a timeout of 2000 ms,
// tries of 40 and 60 ms and one failure add up to 2100, an average of 700.
uint32_t LatencyProbe::establishTcpSessions() const {
    HUX_TRACE();
    HUX_LOGT("%s:%d Establishing %s TCP Connections on iface %d", HUX_HERE, traitsOf(mFamily).name,
             mLink);
    uint64_t sum = 0;
    for (int tried = 0; tried < mConfig.maxTcpConnects; ++tried) {
        HUX_LOGT("%s:%d iface %d Try %d", HUX_HERE, mLink, tried + 1);
        const uint32_t sample = timeOneTry().value_or(mTimeoutMillis);
        HUX_LOGT("%s:%d Update TCP Session Time -> ifaceNum %d Time %d", HUX_HERE, mLink, sample);
        sum += sample;
    }
    const auto average = static_cast<uint32_t>(sum / mConfig.maxTcpConnects);
    HUX_LOGT("%s:%d Average TCP Session Time -> ifaceNum %d Time %d", HUX_HERE, mLink, average);
    return average;
}

std::optional<uint32_t> LatencyProbe::timeOneTry() const {
    const UniqueFd fd = openSocket();
    if (!fd) return std::nullopt;

    // The clock starts after the socket has been set up, so the sample covers the lookup and the
    // connection alone. Each of these may use the whole timeout, so a successful sample can exceed
    // it.
    const auto start = readClock(CLOCK_MONOTONIC);
    const auto server = resolve();
    if (!server || !connectInTime(fd.get(), *server)) return std::nullopt;
    const auto end = readClock(CLOCK_MONOTONIC);

    // The sample is already taken, so a failure here does not spoil it. The socket closes when
    // this method returns.
    setBlocking(fd.get(), true);
    if (!start || !end) return std::nullopt;
    return saturate<int32_t>(millisBetween(*start, *end));
}

UniqueFd LatencyProbe::openSocket() const {
    UniqueFd fd(socket(mFamily, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        HUX_LOGE("%s:%d Client-socket() error", HUX_HERE);
        return {};
    }
    // Must precede connect(), so that the connection goes over the link being measured and not
    // over the default network.
    if (android_setsocknetwork(mNetwork, fd.get()) != 0) {
        HUX_LOGE("android_setsocknetwork failure: %s", errnoText().c_str());
        return {};
    }
    HUX_LOGE("android_setsocknetwork Successful");
    // Non-blocking, so that connect() returns at once and the wait can be limited by the timeout.
    if (!setBlocking(fd.get(), false)) return {};
    return fd;
}

std::optional<BrelVeshSockAddrUnion> LatencyProbe::resolve() const {
    // Bypassing the cache makes each try pay for a real lookup; otherwise later tries would look
    // faster than the link is.
    UniqueFd query(android_res_nquery(mNetwork, mConfig.probeHost.c_str(), ns_c_in,
                                      traitsOf(mFamily).recordType,
                                      ANDROID_RESOLV_NO_CACHE_LOOKUP));
    if (!query) {
        HUX_LOGT("%s:%d android_res_nquery failed", HUX_HERE);
        return std::nullopt;
    }
    std::array<uint8_t, kLargestAnswer> answer{};
    int rcode = ns_r_servfail;
    const int length =
        getAsyncResponse(std::move(query), mTimeoutMillis, &rcode, answer.data(), answer.size());
    if (length < 0 || rcode != ns_r_noerror) return std::nullopt;
    return lastUsable(extractIpAddressAnswers(answer.data(), length, mFamily), mFamily);
}

int LatencyProbe::getAsyncResponse(UniqueFd query, int timeoutMillis, int* rcode, uint8_t* buffer,
                                   size_t size) {
    HUX_TRACE();
    if (waitFor(query.get(), POLLIN, timeoutMillis) <= 0) return -1;
    // android_res_nresult closes the descriptor itself, hence release(). On the timeout path
    // above, the UniqueFd still owns it and closes it.
    return android_res_nresult(query.release(), rcode, buffer, size);
}

std::vector<std::string> LatencyProbe::extractIpAddressAnswers(const uint8_t* answer, size_t length,
                                                               int family) {
    HUX_TRACE();
    ns_msg message{};
    if (!answer || ns_initparse(answer, saturate<int>(length), &message) != 0) return {};
    const FamilyTraits wanted = traitsOf(family);
    std::vector<std::string> texts;
    for (int index = 0; index < ns_msg_count(message, ns_s_an); ++index) {
        ns_rr record{};
        char text[INET6_ADDRSTRLEN];
        // An answer may hold other records too, such as the CNAMEs that lead to the address; the
        // type test passes over them. The length test ensures that inet_ntop, which reads a fixed
        // 4 or 16 bytes, stays within the record.
        if (ns_parserr(&message, ns_s_an, index, &record) == 0 &&
            ns_rr_type(record) == wanted.recordType && ns_rr_rdlen(record) == wanted.addressSize &&
            inet_ntop(family, ns_rr_rdata(record), text, sizeof text)) {
            texts.emplace_back(text);
        }
    }
    return texts;
}

bool LatencyProbe::connectInTime(int fd, const BrelVeshSockAddrUnion& server) const {
    const auto* address = reinterpret_cast<const sockaddr*>(&server);
    if (connect(fd, address, traitsOf(mFamily).socketAddressSize) == 0) return true;
    // errno has to be read before any other call can change it. EINPROGRESS is the normal course
    // for a non-blocking socket; any other error fails the try at once, without waiting.
    if (errno == EINPROGRESS) return awaitConnection(fd, mTimeoutMillis);
    logConnectError();
    return false;
}
