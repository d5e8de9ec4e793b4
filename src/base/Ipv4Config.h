#pragma once

#include "platform/InterfaceConfig.h"

// An interface's IPv4 address, in network byte order. What cannot be read is 0.
struct Ipv4Config {
    in_addr_t address = 0;
    int prefixLength = 0;
};

inline Ipv4Config readIpv4Config(const char* ifName) {
    Ipv4Config config;
    unsigned flags = 0;
    ifc_init();
    ifc_get_info(ifName, &config.address, &config.prefixLength, &flags);
    ifc_close();
    return config;
}
