#pragma once

#include <cstddef>
#include <cstring>

#include "InetAddr.h"
#include "base/BrelVeshSockAddrUnion.h"
#include "base/Export.h"

// The two ends of a TCP connection, as the key of what is known about it.
struct HUX_EXPORT SocketIdentifier {
    struct Hash {
        size_t operator()(const SocketIdentifier& socket) const noexcept;
    };

    SocketIdentifier(const BrelVeshSockAddrUnion& from, const BrelVeshSockAddrUnion& to);

    // Every socket of every poll is compared, so this is inline, and ports go first.
    bool operator==(const SocketIdentifier& other) const {
        return isSame(source, other.source) && isSame(destination, other.destination);
    }
    // Whether this is the identifier of the connection from `from` to `to`, told without building
    // one. Only IPv4 ends are compared here: for any other this says no, and the caller builds.
    bool isOf(const BrelVeshSockAddrUnion& from, const BrelVeshSockAddrUnion& to) const {
        return isEnd(source, from) && isEnd(destination, to);
    }
    // By source address, source port, destination address and destination port.
    bool operator<(const SocketIdentifier& other) const;

    InetAddr source;
    InetAddr destination;

private:
    static bool isSame(const InetAddr& a, const InetAddr& b) {
        return a.getPort() == b.getPort() &&
               std::memcmp(&a.getAddress(), &b.getAddress(), sizeof(in6_addr)) == 0;
    }
    // An InetAddr holds an IPv4 address mapped into IPv6.
    static bool isEnd(const InetAddr& held, const BrelVeshSockAddrUnion& end) {
        const in6_addr& address = held.getAddress();
        return end.family() == AF_INET && held.getPort() == end.port() &&
               address.s6_addr32[3] == end.v4.sin_addr.s_addr && IN6_IS_ADDR_V4MAPPED(&address);
    }
};
