#include "selection/GlobalIpv6Addresses.h"

#include <arpa/inet.h>

#include <fstream>

#include "platform/Device.h"

namespace {

constexpr const char* kAddressListPath = "/proc/net/if_inet6";

constexpr size_t kDigitsInGroup = 4;

// The list gives an address as 32 digits, without colons.
bool isGlobal(std::string digits) {
    for (size_t at = kDigitsInGroup; at < digits.size(); at += kDigitsInGroup + 1) {
        digits.insert(at, 1, ':');
    }
    in6_addr address{};
    return inet_pton(AF_INET6, digits.c_str(), &address) == 1 && !IN6_IS_ADDR_LINKLOCAL(&address) &&
           !IN6_IS_ADDR_UNSPECIFIED(&address) && !IN6_IS_ADDR_LOOPBACK(&address);
}

}  // namespace

std::optional<std::vector<std::string>> globalIpv6Addresses(std::string_view ifName) {
    std::ifstream list(platform::devicePath(kAddressListPath));
    if (!list) return std::nullopt;

    std::vector<std::string> addresses;
    std::string digits, index, prefix, scope, flags, name;
    while (list >> digits >> index >> prefix >> scope >> flags >> name) {
        if (name == ifName && isGlobal(digits)) addresses.push_back(digits);
    }
    return addresses;
}
