#include "selection/RouteMessages.h"

#include <array>

#include "base/Log.h"
#include "base/Numbers.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

// The platform's tables of the local network, of legacy networks and of the legacy system.
constexpr uint8_t kKeptTables[] = {97, 98, 99};
constexpr uint8_t kKeptTypes[] = {RTN_UNICAST, RTN_LOCAL, RTN_BROADCAST};

size_t addressSize(int family) {
    return family == AF_INET ? sizeof(in_addr) : sizeof(in6_addr);
}

size_t lengthOf(const NetlinkAttribute& attribute) {
    return RTA_LENGTH(attribute.payload.size());
}

bool holds(const NetlinkAttribute& attribute, size_t size) {
    if (attribute.payload.size() >= size) return true;
    HUX_LOGW("refusing attribute %d cut to %zu bytes", attribute.type, attribute.payload.size());
    return false;
}

bool isLoopback(const BrelVeshSockAddrUnion& address) {
    if (address.family() == AF_INET) {
        return ntohl(address.v4.sin_addr.s_addr) >> IN_CLASSA_NSHIFT == IN_LOOPBACKNET;
    }
    const in6_addr& v6 = address.v6.sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) ||
           (IN6_IS_ADDR_V4MAPPED(&v6) && ntohl(embeddedIpv4(v6).s_addr) == INADDR_LOOPBACK);
}

// An empty one when the message has none.
template <typename Body>
NetlinkAttribute firstAttribute(const NetlinkMessage& message) {
    return *message.attributesAfter<Body>();
}

void logRoute(const NetlinkMessage& message, const rtmsg& body) {
    const ByteSpan payload = message.payload();
    const NetlinkAttribute first = firstAttribute<rtmsg>(message);
    HUX_LOGD("route %p len %zu/%zu %x %x %x %x %x %x %x %x %x rta %zx %x %x", payload.data(),
             NLMSG_HDRLEN + payload.size(), payload.size(), body.rtm_family, body.rtm_dst_len,
             body.rtm_src_len, body.rtm_tos, body.rtm_table, body.rtm_protocol, body.rtm_scope,
             body.rtm_type, body.rtm_flags, lengthOf(first), first.type,
             readPrefix<uint32_t>(first.payload));
}

void logAttribute(const NetlinkAttribute& attribute) {
    const auto& [type, payload] = attribute;
    const auto start = readPrefix<std::array<uint8_t, 4>>(payload);
    HUX_LOGD("rta %p tlen %zu ok %d", payload.data(), lengthOf(attribute), true);
    HUX_LOGD("rta %zx %x %p/%zu %02x %02x %02x %02x", lengthOf(attribute), type, payload.data(),
             payload.size(), start[0], start[1], start[2], start[3]);
}

bool readRoutePrefix(const rtmsg& body, int& prefix) {
    const bool isIp = body.rtm_family == AF_INET || body.rtm_family == AF_INET6;
    if (!isIp || body.rtm_dst_len > addressSize(body.rtm_family) * kBitsPerByte) {
        HUX_LOGD("Ignoring route of family %d and length %d", body.rtm_family, body.rtm_dst_len);
        return false;
    }
    prefix = body.rtm_dst_len;
    if (body.rtm_family == AF_INET6) {
        HUX_LOGD("Setting prefix %d", prefix);
    } else {
        prefix += BrelRoute::kMappedPrefix;
        HUX_LOGD("Setting prefix %d = dst + %zu - %zu", prefix, sizeof(in6_addr), sizeof(in_addr));
    }
    return true;
}

bool isOfKeptKind(const NetlinkMessage& message, const rtmsg& body) {
    if (std::ranges::count(kKeptTables, body.rtm_table) == 0) {
        HUX_LOGD("Ignoring routes for route table : %d", body.rtm_table);
        return false;
    }
    HUX_LOGD("Route for len %d rttype %d nltype %d", body.rtm_dst_len, body.rtm_type,
             message.type());
    if (std::ranges::count(kKeptTypes, body.rtm_type) == 0) {
        HUX_LOGD("Ignoring route of type: %d", body.rtm_type);
        return false;
    }
    return true;
}

bool readRouteAttribute(const NetlinkAttribute& attribute, int family, BrelRoute& route) {
    logAttribute(attribute);
    if (attribute.type == RTA_OIF) {
        route.devid = readPrefix<uint32_t>(attribute.payload);
        return holds(attribute, sizeof route.devid);
    }
    if (attribute.type == RTA_DST) {
        route.dest = family == AF_INET ? BrelRoute::mapped(readPrefix<in_addr>(attribute.payload))
                                       : readPrefix<in6_addr>(attribute.payload);
        return holds(attribute, addressSize(family));
    }
    return true;
}

}  // namespace

std::optional<BrelVeshSockAddrUnion> parseAddress(const NetlinkMessage& message, int family) {
    const NetlinkAttribute first = firstAttribute<ifaddrmsg>(message);
    if (!holds(first, addressSize(family))) return std::nullopt;

    BrelVeshSockAddrUnion address;
    BrelSetupVeshSockAddr(address, family, first.payload.data(), 0);
    HUX_LOGD("Change for address %s len %zu rttype %d nltype %d", address.toString().c_str(),
             lengthOf(first), first.type, message.type());
    if (first.type != IFA_ADDRESS) {
        HUX_LOGE("Unable to handle address update without RTA_DST (%d)", RTA_DST);
        return std::nullopt;
    }
    if (isLoopback(address)) {
        HUX_LOGD("%s", family == AF_INET ? "Ignoring loopback" : "Ignoring IPv6 loopback");
        return std::nullopt;
    }
    return address;
}

std::optional<KernelIpv4Address> parseIpv4Address(const NetlinkMessage& message) {
    const auto body = message.body<ifaddrmsg>();
    if (!body || body->ifa_family != AF_INET) return std::nullopt;
    KernelIpv4Address address{.index = body->ifa_index, .prefix = body->ifa_prefixlen};
    for (const NetlinkAttribute& attribute : message.attributesAfter<ifaddrmsg>()) {
        if (attribute.type != IFA_LOCAL && attribute.type != IFA_ADDRESS) continue;
        if (!holds(attribute, sizeof(in_addr_t))) return std::nullopt;
        const auto value = readPrefix<in_addr_t>(attribute.payload);
        (attribute.type == IFA_LOCAL ? address.local : address.address) = value;
    }
    return address;
}

std::optional<rtmsg> parseRoute(const NetlinkMessage& message, BrelRoute& route) {
    const auto body = message.body<rtmsg>();
    if (!body) {
        HUX_LOGW("Invalid netlink payload");
        return std::nullopt;
    }
    logRoute(message, *body);
    if (!readRoutePrefix(*body, route.prefix) || !isOfKeptKind(message, *body)) return std::nullopt;

    for (const NetlinkAttribute& attribute : message.attributesAfter<rtmsg>()) {
        if (!readRouteAttribute(attribute, body->rtm_family, route)) return std::nullopt;
    }
    return body;
}

uint32_t routePriority(const NetlinkMessage& message) {
    for (const NetlinkAttribute& attribute : message.attributesAfter<rtmsg>()) {
        if (attribute.type == RTA_PRIORITY) return readPrefix<uint32_t>(attribute.payload);
    }
    return 0;
}
