#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/BrelVeshSockAddrUnion.h"
#include "base/UniqueFd.h"

// Two real links for a process that is root of private user and network namespaces. Whatever goes
// wrong throws.
//
//       the phone (this process)                 the internet (a second network namespace)
//     wlan0   192.0.2.2     2001:db8:1::2  ---  ap0    192.0.2.1     2001:db8:1::1
//     rmnet0  198.51.100.2  2001:db8:2::2  ---  cell0  198.51.100.1  2001:db8:2::1
//                                               lo     203.0.113.1   2001:db8:ffff::1
//
// A socket marked kWifiNetId leaves by wlan0, and any other by rmnet0. The host's two network
// handles stand for these marks, with kServer as their DNS server.
class PhoneNetwork {
public:
    static constexpr uint32_t kWifiNetId = 100;
    static constexpr uint32_t kCellNetId = 101;
    static constexpr const char* kWifiAddress6 = "2001:db8:1::2";
    static constexpr const char* kCellAddress6 = "2001:db8:2::2";
    static constexpr const char* kServer = "203.0.113.1";
    static constexpr const char* kServer6 = "2001:db8:ffff::1";

    // Once for each process.
    void buildNetwork();

    // Runs shell commands, which must succeed.
    static void shell(const std::string& commands);
    // Sockets opened and programs started by `work` belong to the internet's side.
    void onInternet(const std::function<void()>& work) const;

    static BrelVeshSockAddrUnion addressOf(const char* text, uint16_t port);
    // A TCP listener on the internet's side.
    UniqueFd listenOn(const char* address, uint16_t port) const;
    // Waits for `count` connections and takes any more that are there. Returns their addresses.
    static std::vector<std::string> acceptedFrom(const UniqueFd& listener, size_t count);
    // A TCP connection from the phone.
    static UniqueFd connectTo(const char* address, uint16_t port, uint32_t mark);

private:
    void buildLinks() const;

    UniqueFd mPhone;
    UniqueFd mInternet;
};
