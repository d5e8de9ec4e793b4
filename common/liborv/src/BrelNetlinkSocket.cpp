#include "BrelNetlinkSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "StandInHost.h"

namespace {

// The kernel never puts more than this into one datagram of a dump.
constexpr size_t kLargestDatagram = 32768;

int openSocket(int protocol, unsigned groups) {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    const sockaddr_nl local{.nl_family = AF_NETLINK, .nl_groups = groups};
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) return fd;
    close(fd);
    return -1;
}

// Without groups a socket takes no broadcasts, and once connected to the kernel the kernel queues
// nobody else's datagrams on it: all that it reads is the kernel's.
int openRequestSocket(int protocol) {
    const int fd = openSocket(protocol, 0);
    const sockaddr_nl kernel{.nl_family = AF_NETLINK};
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) == 0) {
        return fd;
    }
    close(fd);
    return -1;
}

// Hands the messages for one sequence number to a handler.
struct Reader {
    uint32_t sequence;
    BrelNetlinkSocket::Handler handler;
    void* context;

    // Returns whether more may follow in another datagram.
    bool deliver(std::span<uint8_t> bytes) const {
        while (bytes.size() >= sizeof(nlmsghdr)) {
            auto* message = reinterpret_cast<nlmsghdr*>(bytes.data());
            const size_t length = message->nlmsg_len;
            if (length < sizeof(nlmsghdr) || length > bytes.size()) break;
            bytes = bytes.subspan(std::min(NLMSG_ALIGN(length), bytes.size()));

            if (sequence != BrelNetlinkSocket::kPending && message->nlmsg_seq != sequence) continue;
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                return false;
            }
            handler(context, message, length);
        }
        return true;
    }

    // The kernel queues each piece of a dump while the one before is read, so there is never a
    // reason to wait. Only a socket that is not connected to the kernel is asked for the sender
    // of each datagram, which costs a copy out of the kernel for every one.
    void drain(int fd, bool connected) const {
        alignas(nlmsghdr) uint8_t buffer[kLargestDatagram];
        for (;;) {
            sockaddr_nl sender{};  // the kernel, unless the datagram names another
            socklen_t senderLength = sizeof sender;
            const ssize_t length =
                connected ? recv(fd, buffer, sizeof buffer, 0)
                          : recvfrom(fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (length < 0 && (errno == EINTR || errno == ENOBUFS)) continue;
            if (length < 0) return;
            const bool fromKernel = sender.nl_pid == 0;
            if (fromKernel && !deliver({buffer, static_cast<size_t>(length)})) return;
        }
    }
};

}  // namespace

BrelNetlinkSocket::BrelNetlinkSocket(int protocol, unsigned groups, bool /*verbose*/)
    : mProtocol(protocol) {
    if (standin::Host::current().netlink) return;
    fd = openSocket(protocol, groups);
    mRequestFd = openRequestSocket(protocol);
}

BrelNetlinkSocket::~BrelNetlinkSocket() {
    if (fd >= 0) close(fd);
    if (mRequestFd >= 0) close(mRequestFd);
}

uint32_t BrelNetlinkSocket::NetlinkSend(iovec& request) {
    nlmsghdr header{};
    std::memcpy(&header, request.iov_base, std::min(sizeof header, request.iov_len));

    if (const auto& simulated = standin::Host::current().netlink) {
        mSimulatedReplies =
            simulated(mProtocol, {static_cast<const uint8_t*>(request.iov_base), request.iov_len});
        return header.nlmsg_seq;
    }
    // There may have been no descriptor to spare earlier.
    if (mRequestFd < 0) mRequestFd = openRequestSocket(mProtocol);
    TEMP_FAILURE_RETRY(send(mRequestFd, request.iov_base, request.iov_len, 0));
    return header.nlmsg_seq;
}

void BrelNetlinkSocket::NetlinkRecv(uint32_t sequence, Handler handler, void* context) {
    const Reader reader{sequence, handler, context};
    if (standin::Host::current().netlink) {
        standin::Bytes replies = std::exchange(mSimulatedReplies, {});
        reader.deliver(replies);
    } else if (sequence == kPending) {
        reader.drain(fd, false);
    } else {
        reader.drain(mRequestFd, true);
    }
}
