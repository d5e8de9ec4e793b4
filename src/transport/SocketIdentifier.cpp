#include "transport/SocketIdentifier.h"

#include <arpa/inet.h>

#include <array>
#include <bit>
#include <utility>

namespace {

InetAddr toInetAddr(const BrelVeshSockAddrUnion& address) {
    if (address.family() == AF_INET) return {address.v4.sin_addr.s_addr, address.port()};
    char text[INET6_ADDRSTRLEN];
    return {inet_ntop(address.family(), &address.v6.sin6_addr, text, sizeof text), address.port()};
}

auto rank(const InetAddr& end) {
    return std::pair(std::to_array(end.getAddress().s6_addr), end.getPort());
}

// The port and the last word of the address, which is all of an IPv4 one.
uint64_t digest(const InetAddr& end) {
    return uint64_t{end.getAddress().s6_addr32[3]} << 16 | end.getPort();
}

}  // namespace

SocketIdentifier::SocketIdentifier(const BrelVeshSockAddrUnion& from,
                                   const BrelVeshSockAddrUnion& to)
    : source(toInetAddr(from)), destination(toInetAddr(to)) {}

bool SocketIdentifier::operator<(const SocketIdentifier& other) const {
    return std::pair(rank(source), rank(destination)) <
           std::pair(rank(other.source), rank(other.destination));
}

size_t SocketIdentifier::Hash::operator()(const SocketIdentifier& socket) const noexcept {
    return digest(socket.source) ^ std::rotl(digest(socket.destination), 16);
}
