#pragma once

#include "platform/InterfaceConfig.h"

// An interface's IPv4 address, in network byte order. What cannot be read is 0.
struct Ipv4Config {
    in_addr_t address = 0;
    int prefixLength = 0;
    bool couldAsk = false;  // which takes a descriptor
};

inline Ipv4Config readIpv4Config(const char* ifName) {
    Ipv4Config config;
    unsigned flags = 0;
    config.couldAsk = ifc_init() == 0;
    ifc_get_info(ifName, &config.address, &config.prefixLength, &flags);
    ifc_close();
    return config;
}
