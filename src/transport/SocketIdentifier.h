#pragma once

#include <cstddef>

#include "InetAddr.h"
#include "base/BrelVeshSockAddrUnion.h"
#include "base/Export.h"

// The two ends of a TCP connection, as the key of what is known about it.
struct HUX_EXPORT SocketIdentifier {
    struct Hash {
        size_t operator()(const SocketIdentifier& socket) const noexcept;
    };

    SocketIdentifier(const BrelVeshSockAddrUnion& from, const BrelVeshSockAddrUnion& to);

    bool operator==(const SocketIdentifier& other) const;
    // By source address, source port, destination address and destination port.
    bool operator<(const SocketIdentifier& other) const;

    InetAddr source;
    InetAddr destination;
};
