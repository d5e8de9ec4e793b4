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
        out = {};
        out.v4 = {.sin_family = AF_INET, .sin_port = port};
        std::memcpy(&out.v4.sin_addr, address, sizeof(in_addr));
    } else if (family == AF_INET6) {
        out.v6 = {.sin6_family = AF_INET6, .sin6_port = port};
        std::memcpy(&out.v6.sin6_addr, address, sizeof(in6_addr));
    }
}
