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
    // By source address, source port, destination address and destination port.
    bool operator<(const SocketIdentifier& other) const;

    InetAddr source;
    InetAddr destination;

private:
    static bool isSame(const InetAddr& a, const InetAddr& b) {
        return a.getPort() == b.getPort() &&
               std::memcmp(&a.getAddress(), &b.getAddress(), sizeof(in6_addr)) == 0;
    }
};
