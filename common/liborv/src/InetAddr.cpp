#include "InetAddr.h"

#include <arpa/inet.h>

namespace {

constexpr uint32_t kMappedMarker = 0xffff;

}  // namespace

InetAddr::InetAddr(unsigned ipv4, int port) : mPort(port) {
    setAddress(ipv4);
}

InetAddr::InetAddr(const char* text, int port) : mPort(port) {
    setAddress(text);
}

void InetAddr::setAddress(unsigned ipv4) {
    mAddress = {};
    mAddress.s6_addr32[2] = htonl(kMappedMarker);
    mAddress.s6_addr32[3] = ipv4;
}

void InetAddr::setAddress(const char* text) {
    in_addr ipv4{};
    if (text && inet_pton(AF_INET, text, &ipv4) == 1) {
        setAddress(ipv4.s_addr);
    } else if (!text || inet_pton(AF_INET6, text, &mAddress) != 1) {
        mAddress = {};
    }
}

std::string InetAddr::getAddressAsString() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&mAddress)) {
        return inet_ntop(AF_INET, &mAddress.s6_addr32[3], text, sizeof text);
    }
    return inet_ntop(AF_INET6, &mAddress, text, sizeof text);
}

std::string InetAddr::toString() const {
    return getAddressAsString() + ":" + std::to_string(mPort);
}
