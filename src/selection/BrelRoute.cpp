#include "selection/BrelRoute.h"

#include <algorithm>

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

constexpr int kWordBits = 32;
constexpr int kWords = BrelRoute::kAddressBits / kWordBits;
constexpr int kIpv4Word = BrelRoute::kMappedPrefix / kWordBits;

bool isMapped(const in6_addr& address) {
    const in6_addr form = BrelRoute::mapped({});
    return std::equal(form.s6_addr32, form.s6_addr32 + kIpv4Word, address.s6_addr32);
}

}  // namespace

in6_addr BrelRoute::mapped(in_addr address) {
    in6_addr form{};
    form.s6_addr32[kIpv4Word - 1] = UINT32_MAX;
    form.s6_addr32[kIpv4Word] = ntohl(address.s_addr);
    return form;
}

BrelRoute::BrelRoute(const in6_addr& destination, int length, unsigned device)
    : dest(destination), prefix(length), devid(device) {}

BrelRoute::BrelRoute(const BrelRoute& other) : BrelRoute(other.dest, other.prefix, other.devid) {
    HUX_LOGD("copy");
}

BrelRoute& BrelRoute::operator=(const BrelRoute& other) {
    HUX_LOGD("operator=");
    dest = other.dest;
    prefix = other.prefix;
    devid = other.devid;
    return *this;
}

bool BrelRoute::operator<(const BrelRoute& other) const {
    for (int word = 0; word < kWords; ++word) {
        const uint32_t ours = dest.s6_addr32[word];
        const uint32_t theirs = other.dest.s6_addr32[word];
        HUX_LOGD("operator< %d %08x < %08x %d", word + 1, ours, theirs, ours < theirs);
        if (ours != theirs) return ours < theirs;
    }
    HUX_LOGD("operator< 5 %d < %d %d", prefix, other.prefix, prefix < other.prefix);
    return prefix < other.prefix;
}

bool BrelRoute::operator==(const BrelRoute& other) const {
    return IN6_ARE_ADDR_EQUAL(&dest, &other.dest);
}

bool BrelRoute::Match(const in6_addr& addr) const {
    int word = 0;
    int remaining = std::clamp(prefix, 0, kAddressBits);
    for (; remaining >= kWordBits; remaining -= kWordBits, ++word) {
        HUX_LOGD("Match offset %d tprefix %d %08x %08x", word, remaining, dest.s6_addr32[word],
                 addr.s6_addr32[word]);
        if (dest.s6_addr32[word] != addr.s6_addr32[word]) return false;
    }
    if (remaining == 0) return true;

    const uint32_t difference = dest.s6_addr32[word] ^ addr.s6_addr32[word];
    const bool inHostOrder = word == kIpv4Word && isMapped(dest);
    return (inHostOrder ? difference : ntohl(difference)) >> (kWordBits - remaining) == 0;
}

int BrelRoute::family() const {
    const bool isIpv4Default = prefix == kMappedPrefix && IN6_IS_ADDR_UNSPECIFIED(&dest);
    return prefix >= kMappedPrefix && (isMapped(dest) || isIpv4Default) ? AF_INET : AF_INET6;
}

void BrelRoute::Dump() const {
    const auto& words = dest.s6_addr32;
    HUX_LOGT("%08x%08x%08x%08x/%d -> %d", words[0], words[1], words[2], words[3], prefix, devid);
}
