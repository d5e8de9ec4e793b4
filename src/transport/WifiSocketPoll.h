#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <string>

#include "BrelNetlinkSocket.h"
#include "OrvEvents.h"
#include "base/BrelVeshSockAddrUnion.h"

// The sampler's view of the kernel's TCP sockets: it asks for all of them, and tells which run from
// the Wi-Fi's IPv4 address to a peer beyond its subnet.
class WifiSocketPoll {
public:
    struct Socket {
        BrelVeshSockAddrUnion source;
        BrelVeshSockAddrUnion destination;
        tcp_info info;
    };

    explicit WifiSocketPoll(bool verbose);

    void followWifi(const OrvSrmNetworkStatusEventData& wifi);

    // Calls `handler` with one message for each socket before it returns.
    void dump(BrelNetlinkSocket::Handler handler, void* context);

    // The socket that the message describes, if it counts, and otherwise null. It stays as it is
    // until the next read. This runs for every socket of the device, so it allocates and formats
    // only for verbose lines.
    const Socket* read(const nlmsghdr* message, unsigned length);

    bool isValidTqeSocket(in_addr_t source, in_addr_t destination) const;

private:
    static constexpr in_addr_t kNoAddress = 0;
    static constexpr in_addr_t kWholeMask = ~in_addr_t{0};

    void readWifiAddress();
    // Kept out of isValidTqeSocket, which runs for every socket of every poll.
    [[gnu::cold]] void logInvalid(in_addr_t source, in_addr_t destination) const;

    BrelNetlinkSocket mDiagSocket;
    const bool mVerbose;
    // Reading an address takes a descriptor. While there is none to spare, each poll tries again.
    std::string mUnreadInterface;
    // In network byte order.
    in_addr_t mWifiAddr = kNoAddress;
    in_addr_t mWifiMask = kWholeMask;
    Socket mSocket{};  // the last that counted
};
