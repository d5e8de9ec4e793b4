/*
 * Marks sockets and resolves names for one network, looked up by handle in a process-wide table. A
 * lookup first tries the node as a numeric address, then sends a separate UDP query for each
 * wanted address family to that network's DNS server and joins the answers into one list. The
 * descriptor from android_res_nquery is the connected socket itself; android_res_nresult takes it
 * over and closes it. The query functions return negated errno values, while
 * android_setsocknetwork sets errno.
 */
#include "platform/Multinetwork.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <poll.h>
#include <resolv.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ProcessWide.h"
#include "StandInPlatform.h"

namespace {

constexpr int kResolveTimeoutMs = 5000;
// The response code is the low half of the fourth byte of a DNS header.
constexpr size_t kRcodeOffset = 3;
constexpr uint8_t kRcodeMask = 0x0f;

struct AddressKind {
    int family;
    ns_type recordType;
    int length;
};
constexpr AddressKind kAddressKinds[] = {
    {AF_INET, ns_t_a, NS_INADDRSZ},
    {AF_INET6, ns_t_aaaa, NS_IN6ADDRSZ},
};

struct Networks {
    std::map<net_handle_t, standin::Network> byHandle;
};

// Returns a copy, so the lock is already released when the caller starts its socket work.
std::optional<standin::Network> findNetwork(net_handle_t handle) {
    return standin::ProcessWide<Networks>::with([&](const Networks& networks) {
        const auto found = networks.byHandle.find(handle);
        return found == networks.byHandle.end() ? std::nullopt : std::optional(found->second);
    });
}

// Never consults this machine's resolver.
int parseNumeric(const char* node, const char* service, addrinfo hints, addrinfo** result) {
    hints.ai_flags |= AI_NUMERICHOST;
    return getaddrinfo(node, service, &hints, result);
}

int closeAndFail(int fd) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    close(fd);
    return -error;
}

// A datagram socket connected to the network's DNS server, or a negated errno.
int connectToDnsServer(net_handle_t handle) {
    const auto network = findNetwork(handle);
    addrinfo* server = nullptr;
    // The server has to be a numeric address; a host name fails here with the same error as an
    // unknown handle.
    if (!network ||
        parseNumeric(network->dnsServer.c_str(), std::to_string(network->dnsPort).c_str(),
                     {.ai_socktype = SOCK_DGRAM}, &server) != 0) {
        return -ENONET;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(server, freeaddrinfo);
    const int fd = socket(server->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -errno;
    // The mark must be set before connect, which already chooses the route.
    if (android_setsocknetwork(handle, fd) != 0) return closeAndFail(fd);
    // Connecting lets send and recv work without an address and makes the kernel drop datagrams
    // from other senders.
    if (connect(fd, server->ai_addr, server->ai_addrlen) != 0) return closeAndFail(fd);
    return fd;
}

// Asks for one record type and waits for the answer. Every failure gives an empty list, so the
// caller simply goes on to the next family.
std::vector<std::string> resolve(net_handle_t network, const char* name, const AddressKind& kind) {
    const int fd = android_res_nquery(network, name, ns_c_in, kind.recordType, 0);
    if (fd < 0) return {};
    std::array<uint8_t, NS_PACKETSZ> answer{};
    int rcode = 0;
    const int length = android_res_nresult(fd, &rcode, answer.data(), answer.size());
    ns_msg message{};
    if (length < 0 || rcode != ns_r_noerror || ns_initparse(answer.data(), length, &message) != 0) {
        return {};
    }
    std::vector<std::string> addresses;
    ns_rr record{};
    // The parser fails once the index passes the last answer record, which ends the loop.
    for (int index = 0; ns_parserr(&message, ns_s_an, index, &record) == 0; ++index) {
        // Answers may also hold other records, such as the CNAMEs that led to the address. The
        // length check ensures that inet_ntop finds all the bytes it reads, 4 for IPv4 and 16 for
        // IPv6.
        if (ns_rr_type(record) != kind.recordType || ns_rr_rdlen(record) != kind.length) continue;
        char text[INET6_ADDRSTRLEN] = {};
        addresses.emplace_back(inet_ntop(kind.family, ns_rr_rdata(record), text, sizeof text));
    }
    return addresses;
}

}  // namespace

int android_setsocknetwork(net_handle_t network, int fd) {
    const auto found = findNetwork(network);
    if (!found) {
        errno = ENONET;
        return -1;
    }
    if (found->mark == 0) return 0;
    return setsockopt(fd, SOL_SOCKET, SO_MARK, &found->mark, sizeof found->mark);
}

int android_getaddrinfofornetwork(net_handle_t network, const char* node, const char* service,
                                  const addrinfo* hints, addrinfo** result) {
    const addrinfo wanted = hints ? *hints : addrinfo{};
    if (parseNumeric(node, service, wanted, result) == 0) return 0;

    // freeaddrinfo releases node by node, so lists may be joined.
    *result = nullptr;
    // Points at the null link that ends the list, where the next result is attached.
    addrinfo** tail = result;
    for (const AddressKind& kind : kAddressKinds) {
        if (wanted.ai_family != AF_UNSPEC && wanted.ai_family != kind.family) continue;
        for (const std::string& address : resolve(network, node, kind)) {
            // Parsing the text again fills in the port and socket type from the service and hints.
            // One address can yield several entries when the hints leave the type open, so the
            // tail then walks to the new end.
            if (parseNumeric(address.c_str(), service, wanted, tail) != 0) continue;
            while (*tail) tail = &(*tail)->ai_next;
        }
    }
    // A timeout, an unknown network and a name without addresses all end up as EAI_NONAME.
    return *result ? 0 : EAI_NONAME;
}

int android_res_nquery(net_handle_t network, const char* name, int dnsClass, int dnsType,
                       uint32_t /*flags*/) {
    if (!name) return -EINVAL;
    const int fd = connectToDnsServer(network);
    if (fd < 0) return fd;
    std::array<uint8_t, NS_PACKETSZ> query{};
    const int length = res_mkquery(ns_o_query, name, dnsClass, dnsType, nullptr, 0, nullptr,
                                   query.data(), query.size());
    // closeAndFail reports errno, so a query that could not be built is given a value here.
    if (length < 0) errno = EMSGSIZE;
    if (length < 0 || send(fd, query.data(), length, 0) != length) return closeAndFail(fd);
    return fd;
}

int android_res_nresult(int fd, int* rcode, uint8_t* answer, size_t capacity) {
    pollfd readable{.fd = fd, .events = POLLIN};
    // The result needs no check: after a timeout the non-blocking recv finds nothing, and its
    // EAGAIN is what the caller gets.
    poll(&readable, 1, kResolveTimeoutMs);
    const ssize_t length = recv(fd, answer, capacity, MSG_DONTWAIT);
    if (length < 0) return closeAndFail(fd);
    close(fd);
    // Anything shorter than the fixed header may lack the byte that the response code is read
    // from.
    if (length < NS_HFIXEDSZ) return -EBADMSG;
    *rcode = answer[kRcodeOffset] & kRcodeMask;
    return static_cast<int>(length);
}

void standin::addNetwork(net_handle_t handle, const Network& network) {
    ProcessWide<Networks>::with([&](Networks& networks) { networks.byHandle[handle] = network; });
}
