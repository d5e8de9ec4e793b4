#include "base/BrelVeshSockAddrUnion.h"

#include <arpa/inet.h>

#include <cstring>

#include "base/Text.h"

std::string BrelVeshSockAddrUnion::toString() const {
    const void* address =
        family() == AF_INET ? static_cast<const void*>(&v4.sin_addr) : &v6.sin6_addr;
    char text[INET6_ADDRSTRLEN];
    if (!inet_ntop(family(), address, text, sizeof text)) return {};
    return formatText("%s:%d", text, port());
}

void BrelSetupVeshSockAddr(BrelVeshSockAddrUnion& out, int family, const void* address,
                           uint16_t port) {
    if (family == AF_INET) {
        in_addr_t ipv4 = 0;
        std::memcpy(&ipv4, address, sizeof ipv4);
        setIpv4SockAddr(out, ipv4, port);
    } else if (family == AF_INET6) {
        out.v6 = {.sin6_family = AF_INET6, .sin6_port = port};
        std::memcpy(&out.v6.sin6_addr, address, sizeof(in6_addr));
    }
}
