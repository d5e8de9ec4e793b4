#pragma once

#include <netinet/in.h>

// Addresses and masks are in network byte order. Results are 0 or -1.
extern "C" {

int ifc_init();
void ifc_close();

// Valid between ifc_init and ifc_close. What cannot be read is stored as 0; any output may be null.
int ifc_get_info(const char* name, in_addr_t* address, int* prefixLength, unsigned* flags);

in_addr_t prefixLengthToIpv4Netmask(int prefixLength);
}
