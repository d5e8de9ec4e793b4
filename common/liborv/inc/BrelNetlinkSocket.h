#pragma once

#include <linux/netlink.h>
#include <sys/uio.h>

#include <cstdint>
#include <vector>

// A netlink socket for dumps and, when made with groups, for the kernel's notifications.
class BrelNetlinkSocket {
public:
    // `length` bytes are readable at `message`, header included; what they hold is unchecked.
    using Handler = void (*)(void* context, nlmsghdr* message, unsigned length);

    // For NetlinkRecv: the notifications that are waiting, rather than the replies to a request.
    static constexpr uint32_t kPending = 0;

    BrelNetlinkSocket(int protocol, unsigned groups, bool verbose);
    BrelNetlinkSocket(const BrelNetlinkSocket&) = delete;
    BrelNetlinkSocket& operator=(const BrelNetlinkSocket&) = delete;
    ~BrelNetlinkSocket();

    // Returns the sequence number to wait for. After a failure there simply are no replies.
    uint32_t NetlinkSend(iovec& request);

    // Calls `handler` for every message before it returns. An error reply ends the read.
    void NetlinkRecv(uint32_t sequence, Handler handler, void* context);

    int fd = -1;       // readable when notifications wait
    uint32_t seq = 0;  // the caller increments it for each request

private:
    int mProtocol;
    // Requests have a descriptor of their own, so that a dump neither swallows notifications nor
    // suffers when unread ones overflow.
    int mRequestFd = -1;
    std::vector<uint8_t> mSimulatedReplies;
};
