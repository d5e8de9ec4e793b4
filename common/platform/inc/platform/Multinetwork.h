#pragma once

#include <netdb.h>

#include <cstddef>
#include <cstdint>

// Sockets and name resolution on one chosen network. These may be called from any thread.

using net_handle_t = uint64_t;

constexpr uint32_t ANDROID_RESOLV_NO_CACHE_LOOKUP = 4;

extern "C" {

// 0, or -1 with errno set.
int android_setsocknetwork(net_handle_t network, int fd);

// As getaddrinfo; the list is released with freeaddrinfo.
int android_getaddrinfofornetwork(net_handle_t network, const char* node, const char* service,
                                  const addrinfo* hints, addrinfo** result);

// Sends a DNS query. Returns a descriptor that becomes readable with the answer, or a negated
// errno.
int android_res_nquery(net_handle_t network, const char* name, int dnsClass, int dnsType,
                       uint32_t flags);

// Reads the answer and closes `fd`, also on failure. Returns its length, or a negated errno.
int android_res_nresult(int fd, int* rcode, uint8_t* answer, size_t capacity);
}
