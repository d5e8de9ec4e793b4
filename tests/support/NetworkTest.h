#pragma once

#include <functional>

#include "base/BrelVeshSockAddrUnion.h"
#include "base/UniqueFd.h"
#include "support/HostTest.h"

// A phone with two real links, in namespaces made for this one test. The clock is still virtual
// until a test calls standin::useRealClock.
//
//       the phone (this process)                 the internet (a second network namespace)
//     wlan0   192.0.2.2     2001:db8:1::2  ---  ap0    192.0.2.1     2001:db8:1::1
//     rmnet0  198.51.100.2  2001:db8:2::2  ---  cell0  198.51.100.1  2001:db8:2::1
//                                               lo     203.0.113.1   2001:db8:ffff::1
//
// A socket marked kWifiNetId leaves by wlan0, and any other by rmnet0. The host's two network
// handles stand for these marks, with kServer as their DNS server.
class NetworkTest : public HostTest {
public:
    static constexpr const char* kIsolatedVariable = "HUX_TEST_ISOLATED";
    static bool isIsolated() { return std::getenv(kIsolatedVariable) != nullptr; }

protected:
    static constexpr uint32_t kWifiNetId = 100;
    static constexpr uint32_t kCellNetId = 101;
    static constexpr const char* kWifiAddress6 = "2001:db8:1::2";
    static constexpr const char* kCellAddress6 = "2001:db8:2::2";
    static constexpr const char* kServer = "203.0.113.1";
    static constexpr const char* kServer6 = "2001:db8:ffff::1";

    // Skips the test where namespaces are not allowed, or fails it under CI. A fixture that
    // overrides this returns early if `!isIsolated()`.
    void SetUp() override;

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
