#pragma once

#include <set>
#include <unordered_map>

#include "base/BrelVeshSockAddrUnion.h"

// One address of one network interface.
struct HUX_EXPORT BrelInterfaceAddress {
    static constexpr uint32_t kNoInterface = UINT32_MAX;

    BrelVeshSockAddrUnion addr;
    uint32_t ifindex = kNoInterface;

    bool operator<(const BrelInterfaceAddress& other) const;
    // Compares the address and the port alone.
    bool operator==(const BrelInterfaceAddress& other) const;
};

// The addresses of each interface, by its kernel index. An index may be there with none.
using BrelAddressTable = std::unordered_map<uint32_t, std::set<BrelInterfaceAddress>>;

// Whatever the ports. Two addresses of one family that is not IP count as the same.
bool isSameHost(const BrelVeshSockAddrUnion& a, const BrelVeshSockAddrUnion& b);
