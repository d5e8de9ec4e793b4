#pragma once

#include <linux/rtnetlink.h>

#include <string_view>

#include "StandInHost.h"

namespace standin {

// Writes netlink messages as the kernel would, for Host::netlink to answer with.
class NetlinkBuilder {
public:
    NetlinkBuilder() = default;

    // Every message carries the sequence number of `request`.
    explicit NetlinkBuilder(std::span<const uint8_t> request) {
        std::memcpy(&mRequest, request.data(), std::min(request.size(), sizeof mRequest));
    }

    uint16_t requestType() const { return mRequest.nlmsg_type; }

    // Begins a message with its fixed part; attributes go to the latest one.
    template <typename Body>
    NetlinkBuilder& message(uint16_t type, const Body& body) {
        mMessageStart = mBytes.size();
        append(bytesOf(nlmsghdr{
            .nlmsg_type = type, .nlmsg_flags = NLM_F_MULTI, .nlmsg_seq = mRequest.nlmsg_seq}));
        return append(bytesOf(body));
    }

    // Adds to the latest message's flags.
    NetlinkBuilder& flags(uint16_t flags) {
        nlmsghdr header;
        std::memcpy(&header, &mBytes[mMessageStart], sizeof header);
        header.nlmsg_flags |= flags;
        std::memcpy(&mBytes[mMessageStart], &header, sizeof header);
        return *this;
    }

    template <typename Value>
    NetlinkBuilder& attribute(uint16_t type, const Value& value) {
        return rawAttribute(type, bytesOf(value));
    }

    NetlinkBuilder& textAttribute(uint16_t type, std::string_view text) {
        Bytes terminated(text.size() + 1);
        std::ranges::copy(text, terminated.begin());
        return rawAttribute(type, terminated);
    }

    NetlinkBuilder& rawAttribute(uint16_t type, const Bytes& payload) {
        append(bytesOf(rtattr{static_cast<uint16_t>(RTA_LENGTH(payload.size())), type}));
        return append(payload);
    }

    // One entry of a link dump.
    NetlinkBuilder& link(std::string_view name, uint32_t receivedBytes) {
        return message(RTM_NEWLINK, ifinfomsg{})
            .textAttribute(IFLA_IFNAME, name)
            .attribute(IFLA_STATS, rtnl_link_stats{.rx_bytes = receivedBytes});
    }

    Bytes bytes() const { return mBytes; }

private:
    NetlinkBuilder& append(const Bytes& bytes) {
        const size_t offset = mBytes.size();
        mBytes.resize(NLMSG_ALIGN(offset + bytes.size()));
        std::ranges::copy(bytes, mBytes.data() + offset);
        const auto length = static_cast<uint32_t>(mBytes.size() - mMessageStart);
        std::memcpy(&mBytes[mMessageStart], &length, sizeof length);
        return *this;
    }

    nlmsghdr mRequest{};
    Bytes mBytes;
    size_t mMessageStart = 0;
};

}  // namespace standin
