#pragma once

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "BrelNetlinkSocket.h"

using ByteSpan = std::span<const uint8_t>;

// Changes of links, and of IPv4 and IPv6 addresses and routes.
constexpr unsigned kRouteGroups =
    RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;

// Copies the record at the start of `bytes` into `record` if all of it is there, and says whether
// it was. The forms that fill a record in place spare a copy on paths that run for every socket.
template <typename Record>
bool readWhole(ByteSpan bytes, Record& record) {
    if (bytes.size() < sizeof record) return false;
    std::memcpy(&record, bytes.data(), sizeof record);
    return true;
}

// The record at the start of `bytes`, if all of it is there.
template <typename Record>
std::optional<Record> readWhole(ByteSpan bytes) {
    Record record;
    if (!readWhole(bytes, record)) return std::nullopt;
    return record;
}

// For a record that grows with the kernel's version: what both sides know, and zero for the rest.
template <typename Record>
void readPrefix(ByteSpan bytes, Record& record) {
    if (bytes.size() >= sizeof record) {
        std::memcpy(&record, bytes.data(), sizeof record);
    } else {
        record = {};
        std::ranges::copy(bytes, reinterpret_cast<uint8_t*>(&record));
    }
}

template <typename Record>
Record readPrefix(ByteSpan bytes) {
    Record record;
    readPrefix(bytes, record);
    return record;
}

struct NetlinkAttribute {
    uint16_t type = 0;
    ByteSpan payload;
};

// The attributes in a run of bytes, for a range-based for. It ends at the first that does not fit,
// and once it has ended it gives an empty attribute.
class NetlinkAttributes {
public:
    explicit NetlinkAttributes(ByteSpan bytes) : mRest(bytes) { readHeader(); }

    NetlinkAttributes begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }

    bool operator==(std::default_sentinel_t) const { return mEnded; }
    // The payload is cut out only for the attributes that the caller looks at.
    NetlinkAttribute operator*() const {
        if (mEnded) return {};
        return {mHeader.rta_type, mRest.subspan(sizeof mHeader, mHeader.rta_len - sizeof mHeader)};
    }

    NetlinkAttributes& operator++() {
        mRest = mRest.subspan(std::min<size_t>(RTA_ALIGN(mHeader.rta_len), mRest.size()));
        readHeader();
        return *this;
    }

private:
    void readHeader() {
        mHeader = readWhole<rtattr>(mRest).value_or(rtattr{});
        mEnded = mHeader.rta_len < sizeof mHeader || mHeader.rta_len > mRest.size();
    }

    ByteSpan mRest;  // from the current attribute on
    rtattr mHeader{};
    bool mEnded = false;
};

// A view of a received message that never reads beyond it.
class NetlinkMessage {
public:
    // `length` bytes are readable at `message`. A null or headless message has no type and no body.
    NetlinkMessage(const nlmsghdr* message, size_t length) {
        if (!message || length < sizeof(nlmsghdr) || message->nlmsg_len < sizeof(nlmsghdr)) return;
        const ByteSpan whole(reinterpret_cast<const uint8_t*>(message),
                             std::min<size_t>(length, message->nlmsg_len));
        mType = message->nlmsg_type;
        mFlags = message->nlmsg_flags;
        mPayload = whole.subspan(sizeof(nlmsghdr));
    }

    // For a message whose own length is known to be right.
    explicit NetlinkMessage(const nlmsghdr* message)
        : NetlinkMessage(message, message ? message->nlmsg_len : 0) {}

    uint16_t type() const { return mType; }
    uint16_t flags() const { return mFlags; }
    ByteSpan payload() const { return mPayload; }

    // The fixed part that follows the header.
    template <typename Body>
    std::optional<Body> body() const {
        return readWhole<Body>(mPayload);
    }

    template <typename Body>
    NetlinkAttributes attributesAfter() const {
        return NetlinkAttributes(
            mPayload.subspan(std::min<size_t>(NLMSG_ALIGN(sizeof(Body)), mPayload.size())));
    }

private:
    uint16_t mType = 0;
    uint16_t mFlags = 0;
    ByteSpan mPayload;
};

// Asks for a dump, with `body` after the header. Returns the number to give to NetlinkRecv.
template <typename Body>
uint32_t sendDumpRequest(BrelNetlinkSocket& socket, uint16_t type, const Body& body) {
    // When the counter wraps it passes over the number that means "notifications".
    if (++socket.seq == BrelNetlinkSocket::kPending) ++socket.seq;
    struct {
        nlmsghdr header;
        Body body;
    } request{{.nlmsg_len = sizeof(nlmsghdr) + sizeof(Body),
               .nlmsg_type = type,
               .nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP,
               .nlmsg_seq = socket.seq},
              body};
    iovec bytes{&request, request.header.nlmsg_len};
    return socket.NetlinkSend(bytes);
}
