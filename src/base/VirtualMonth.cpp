#include "base/VirtualMonth.h"

#include <endian.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "OrvSrm.h"
#include "base/Text.h"
#include "base/UniqueFd.h"

namespace {

using MacAddress = std::array<uint8_t, ETH_ALEN>;

// All zeros when it cannot be read.
MacAddress hardwareAddressOf(const char* ifName, const UniqueFd& control) {
    ifreq request{};
    copyText(request.ifr_name, textOr(ifName));
    MacAddress address{};
    if (ioctl(control.get(), SIOCGIFHWADDR, &request) == 0) {
        std::memcpy(address.data(), request.ifr_hwaddr.sa_data, address.size());
    }
    return address;
}

uint8_t offsetOf(const MacAddress& mac, LogModule module) {
    HUX_LOG_AS(module, ORV_LOG_TRACE, "Wifi MAC address: %.2X%.2X%.2X%.2X%.2X%.2X", mac[0], mac[1],
               mac[2], mac[3], mac[4], mac[5]);
    uint32_t lastBytes = 0;
    std::memcpy(&lastBytes, &mac[mac.size() - sizeof lastBytes], sizeof lastBytes);
    const uint32_t hash = le32toh(lastBytes);
    HUX_LOG_AS(module, ORV_LOG_TRACE, "Hash: %u", hash);
    const uint8_t offset = hash % kMonthOffsetCount;
    HUX_LOG_AS(module, ORV_LOG_TRACE, "Hash: %u virtual month offset: %d days", hash, offset);
    return offset;
}

MonthStart monthStartAfter(int months, const tm& today, uint8_t offset) {
    // Whether summer time holds on that day is for mktime to find out.
    tm date{.tm_mday = static_cast<int8_t>(offset),
            .tm_mon = today.tm_mon + months,
            .tm_year = today.tm_year,
            .tm_isdst = -1};
    const time_t time = mktime(&date);
    return {time, date};
}

}  // namespace

uint8_t readMonthOffset(LogModule module, OrvLogLevel notReadyLevel) {
    const UniqueFd control(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!control) {
        const int error = errno;
        HUX_LOG_AS(module, ORV_LOG_ERROR, "Socket creation failed. ret=%d, errno=%d, errstr=%s",
                   control.get(), error, errorText(error).c_str());
        return 0;
    }
    const OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOG_AS(module, notReadyLevel, "srm is null");
        return kMonthOffsetUnknown;
    }
    return offsetOf(hardwareAddressOf(srm->getWifiIfaceDefName(), control), module);
}

MonthStart nextMonthStart(const tm& today, uint8_t offset, time_t now) {
    // On the last day of a month, day 0 of the next has already begun.
    const MonthStart next = monthStartAfter(1, today, offset);
    return next.time > now ? next : monthStartAfter(2, today, offset);
}
