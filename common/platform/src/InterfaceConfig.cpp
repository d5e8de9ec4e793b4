/*
 * Reports an interface's IPv4 address, prefix length and flags, from a map of simulated interfaces
 * or else from the kernel by ioctl. The control socket and the map share one locked state, so a
 * lookup cannot run while another thread closes the socket. Simulated interfaces are found even
 * without ifc_init, as only the kernel path needs the socket.
 */
#include "platform/InterfaceConfig.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <map>
#include <optional>

#include "ProcessWide.h"
#include "StandInPlatform.h"

namespace {

constexpr int kIpv4Bits = 32;

struct InterfaceInfo {
    in_addr_t address = 0;
    int prefixLength = 0;
    unsigned flags = 0;
};

struct Interfaces {
    int controlFd = -1;
    std::map<std::string, InterfaceInfo> simulated;
};
using Shared = standin::ProcessWide<Interfaces>;

std::optional<ifreq> ask(int fd, unsigned long command, std::string_view name) {
    ifreq request{};
    // The zeroed request supplies the terminator, so a longer name is cut rather than left open.
    name.copy(request.ifr_name, IFNAMSIZ - 1);
    if (ioctl(fd, command, &request) < 0) return std::nullopt;
    return request;
}

in_addr_t askAddress(int fd, unsigned long command, std::string_view name) {
    sockaddr_in address{};
    if (const auto answer = ask(fd, command, name)) {
        std::memcpy(&address, &answer->ifr_addr, sizeof address);
    }
    // Still 0 when the request failed, for instance on an interface without an IPv4 address.
    return address.sin_addr.s_addr;
}

std::optional<InterfaceInfo> lookUp(const Interfaces& interfaces, const char* name) {
    if (!name) return std::nullopt;
    if (interfaces.simulated.contains(name)) return interfaces.simulated.at(name);
    const int fd = interfaces.controlFd;
    // Only this request decides whether the interface exists; a missing address or mask just
    // leaves a 0.
    const auto flags = ask(fd, SIOCGIFFLAGS, name);
    if (!flags) return std::nullopt;
    return InterfaceInfo{.address = askAddress(fd, SIOCGIFADDR, name),
                         .prefixLength = std::popcount(askAddress(fd, SIOCGIFNETMASK, name)),
                         .flags = static_cast<unsigned short>(flags->ifr_flags)};
}

}  // namespace

int ifc_init() {
    return Shared::with([](Interfaces& interfaces) {
        int& fd = interfaces.controlFd;
        // A repeated call keeps the open socket, and there is no count: one ifc_close ends them
        // all.
        if (fd < 0) fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        return fd < 0 ? -1 : 0;
    });
}

void ifc_close() {
    Shared::with([](Interfaces& interfaces) {
        if (interfaces.controlFd >= 0) close(std::exchange(interfaces.controlFd, -1));
    });
}

int ifc_get_info(const char* name, in_addr_t* address, int* prefixLength, unsigned* flags) {
    const auto found = Shared::with([&](const Interfaces& all) { return lookUp(all, name); });
    const InterfaceInfo info = found.value_or(InterfaceInfo{});
    if (address) *address = info.address;
    if (prefixLength) *prefixLength = info.prefixLength;
    if (flags) *flags = info.flags;
    return found ? 0 : -1;
}

in_addr_t prefixLengthToIpv4Netmask(int prefixLength) {
    // Zero must not reach the shift below, since shifting a 32-bit value by 32 is undefined.
    if (prefixLength <= 0 || prefixLength > kIpv4Bits) return 0;
    // For 24 the shift is 8, which gives 0xFFFFFF00, or 255.255.255.0.
    return htonl(UINT32_MAX << (kIpv4Bits - prefixLength));
}

void standin::simulateInterface(const std::string& name, const std::string& address,
                                int prefixLength) {
    InterfaceInfo info{.prefixLength = prefixLength, .flags = IFF_UP | IFF_RUNNING};
    inet_pton(AF_INET, address.c_str(), &info.address);
    Shared::with([&](Interfaces& interfaces) { interfaces.simulated[name] = info; });
}
