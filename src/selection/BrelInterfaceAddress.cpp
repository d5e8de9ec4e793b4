#include "selection/BrelInterfaceAddress.h"

#include <tuple>

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

auto orderOf(const sockaddr_in& address) {
    return std::tie(address.sin_port, address.sin_addr.s_addr);
}

auto orderOf(const sockaddr_in6& address) {
    const auto& words = address.sin6_addr.s6_addr32;
    return std::tie(address.sin6_port, words[0], words[1], words[2], words[3],
                    address.sin6_flowinfo, address.sin6_scope_id);
}

bool isLess(const sockaddr_in6& a, const sockaddr_in6& b) {
    const auto& ours = a.sin6_addr.s6_addr32;
    const auto& theirs = b.sin6_addr.s6_addr32;
    if (a.sin6_port == b.sin6_port && ours[0] == theirs[0] && ours[1] != theirs[1]) {
        HUX_LOGD("[tst] -- 3");
    }
    return orderOf(a) < orderOf(b);
}

}  // namespace

bool BrelInterfaceAddress::operator<(const BrelInterfaceAddress& other) const {
    if (ifindex != other.ifindex) return ifindex < other.ifindex;
    if (addr.family() != other.addr.family()) return addr.family() < other.addr.family();
    if (addr.family() == AF_INET) return orderOf(addr.v4) < orderOf(other.addr.v4);
    return addr.family() == AF_INET6 && isLess(addr.v6, other.addr.v6);
}

bool BrelInterfaceAddress::operator==(const BrelInterfaceAddress& other) const {
    if (!isSameHost(addr, other.addr)) return false;
    if (addr.family() == AF_INET || addr.family() == AF_INET6) {
        return addr.port() == other.addr.port();
    }
    HUX_LOGW("unknown addr family");
    return true;
}

bool isSameHost(const BrelVeshSockAddrUnion& a, const BrelVeshSockAddrUnion& b) {
    if (a.family() != b.family()) return false;
    if (a.family() == AF_INET) return a.v4.sin_addr.s_addr == b.v4.sin_addr.s_addr;
    return a.family() != AF_INET6 || IN6_ARE_ADDR_EQUAL(&a.v6.sin6_addr, &b.v6.sin6_addr);
}
