#include "base/BrelByteCounter.h"

#include "base/Callback.h"
#include "base/Log.h"
#include "base/Netlink.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

constexpr int kNameAndStatistics = 2;
constexpr size_t kThroughReceivedBytes = offsetof(rtnl_link_stats, rx_bytes) + sizeof(uint32_t);

}  // namespace

BrelByteCounter::BrelByteCounter() {
    HUX_LOGT("BrelByteCounter initialization %p", this);
}

void BrelByteCounter::InitializeLinks(BrelNetlinkSocket* socket) {
    mSocket = socket;
}

OrvRetType BrelByteCounter::getByteCount(uint32_t* bytes, const char* ifname) {
    HUX_TRACE();
    if (!ifname) {
        HUX_LOGE("BrelByteCounter::getByteCount: invalid interface provided.");
        return ORV_RET_ERROR;
    }
    if (!bytes || !mSocket) {
        HUX_LOGE("BrelByteCounter::getByteCount: _nl or bytes is NULL.");
        return ORV_RET_ERROR;
    }

    flush();
    mWantedName = ifname;
    const uint32_t sequence = sendDumpRequest(*mSocket, RTM_GETLINK, rtgenmsg{AF_UNSPEC});
    mSocket->NetlinkRecv(sequence, HandleNlMsg, this);
    mWantedName = {};

    if (mStatus != FOUND) {
        HUX_LOGE("BrelByteCounter::getByteCount status %d", mStatus);
        return ORV_RET_ERROR;
    }
    *bytes = mStats.rx_bytes;
    return ORV_RET_OK;
}

void BrelByteCounter::HandleNlMsg(void* counter, nlmsghdr* message, unsigned length) {
    auto* self = callbackOwner<BrelByteCounter>(counter, kLogModule);
    if (!self || self->mStatus == FOUND) return;
    if (NetlinkMessage(message, length).type() != RTM_NEWLINK) return;
    if (message->nlmsg_len > length) {
        HUX_LOGW("refusing a link message cut to %u bytes", length);
        return;
    }
    if (self->mayBeWantedLink(message) && self->nl_parse_link_info(message) == kNameAndStatistics &&
        self->mName == self->mWantedName) {
        HUX_LOGI("BrelByteCounter:: received valid byte count for rat: %s", self->mName);
        self->mStatus = FOUND;
    }
}

namespace {

std::string_view nameIn(ByteSpan payload) {
    return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

}  // namespace

bool BrelByteCounter::mayBeWantedLink(nlmsghdr* message) {
    for (const auto& [type, payload] : NetlinkMessage(message).attributesAfter<ifinfomsg>()) {
        if (type != IFLA_IFNAME) continue;
        copyText(mName, nameIn(payload));
        return mName == mWantedName;
    }
    return true;
}

int BrelByteCounter::nl_parse_link_info(nlmsghdr* message) {
    int found = 0;
    for (const auto& [type, payload] : NetlinkMessage(message).attributesAfter<ifinfomsg>()) {
        if (type == IFLA_IFNAME) {
            copyText(mName, nameIn(payload));
            ++found;
        } else if (type == IFLA_STATS && payload.size() >= kThroughReceivedBytes) {
            mStats = readPrefix<rtnl_link_stats>(payload);
            ++found;
        }
    }
    return found;
}

char* BrelByteCounter::flush() {
    copyText(mName, "");
    mStats = {};
    mStatus = SEARCHING;
    return mName;
}
