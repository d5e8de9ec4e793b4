#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Multinetwork.h"

// How a host or a test steers the platform stand-in. The settings hold for the whole process.
namespace standin {

// `directory` stands for the device's "/". Empty means the real root.
void setDeviceRoot(const std::string& directory);

// From now on every clock stands still until it is advanced, and starts from the same reading.
void useVirtualClock();
void useRealClock();
bool isClockVirtual();
void advanceVirtualClock(std::chrono::nanoseconds step);
// Sets the virtual date, as a user might; the boot clock is not affected.
void setVirtualDate(std::chrono::seconds sinceEpoch);
// Makes the library's clock reads fail. The event loop keeps its time.
void setClockFailing(bool failing);
std::chrono::nanoseconds timeSinceBoot();

void setProperty(const std::string& key, const std::string& value);
void setVendorEnhancedInfo(int mask);

// Gives ifc_get_info an answer for an interface that the kernel does not have.
void simulateInterface(const std::string& name, const std::string& address, int prefixLength);

// What a network handle stands for. A handle that was never added is refused.
struct Network {
    uint32_t mark = 0;  // for SO_MARK; 0 leaves sockets as they are and needs no privilege
    std::string dnsServer;
    uint16_t dnsPort = 53;
};
void addNetwork(net_handle_t handle, const Network& network);

}  // namespace standin
