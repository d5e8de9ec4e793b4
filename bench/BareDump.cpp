#include "BareDump.h"

#include <sys/socket.h>

#include "Measurement.h"

BareDump::BareDump(int protocol, uint16_t type, const standin::Bytes& body)
    : mSocket(socket(AF_NETLINK, SOCK_RAW, protocol)),
      mRequest(
          standin::bytesOf(nlmsghdr{.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(body.size())),
                                    .nlmsg_type = type,
                                    .nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP})) {
    std::ranges::copy(body, std::back_inserter(mRequest));
}

int BareDump::run() {
    require(send(mSocket.get(), mRequest.data(), mRequest.size(), 0) > 0, "a request is sent");
    for (int messages = 0;;) {
        ssize_t length = recv(mSocket.get(), mBuffer, sizeof mBuffer, 0);
        require(length > 0, "the kernel answers");
        for (auto* message = reinterpret_cast<nlmsghdr*>(mBuffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == NLMSG_DONE) return messages;
            require(message->nlmsg_type != NLMSG_ERROR, "the kernel accepts the request");
            ++messages;
        }
    }
}
