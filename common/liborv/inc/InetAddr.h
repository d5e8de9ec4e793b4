#pragma once

#include <netinet/in.h>

#include <string>

// An IPv4 or IPv6 address with a port. IPv4 addresses are held IPv4-mapped.
class InetAddr {
public:
    InetAddr() = default;
    // `ipv4` is in network byte order, `port` in the host's.
    InetAddr(unsigned ipv4, int port);
    InetAddr(const char* text, int port);

    void setAddress(unsigned ipv4);
    // Text that is no address gives the unspecified one.
    void setAddress(const char* text);
    void setPort(int port) { mPort = port; }

    const in6_addr& getAddress() const { return mAddress; }
    int getPort() const { return mPort; }
    std::string getAddressAsString() const;
    std::string toString() const;

private:
    in6_addr mAddress{};
    int mPort = 0;
};
