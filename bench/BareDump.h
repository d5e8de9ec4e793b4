#pragma once

#include <linux/netlink.h>

#include <vector>

#include "StandInHost.h"
#include "base/UniqueFd.h"

// The least that a netlink dump can cost: a request made beforehand, the largest reads that the
// kernel fills, and a look at each header to find the end. It uses nothing of the library's.
class BareDump {
public:
    template <typename Body>
    BareDump(int protocol, uint16_t type, const Body& body)
        : BareDump(protocol, type, standin::bytesOf(body)) {}
    BareDump(int protocol, uint16_t type, const standin::Bytes& body);

    // Returns how many messages came.
    int run();

private:
    static constexpr size_t kLargestDatagram = 32768;
    static constexpr size_t kPageSize = 4096;

    UniqueFd mSocket;
    standin::Bytes mRequest;
    // On a page of its own, so that where the heap puts this object cannot slow the kernel's copies
    // into it: otherwise one run in ten read its link dumps some 8% slower than the next.
    alignas(kPageSize) char mBuffer[kLargestDatagram];
};
