#pragma once

#include <linux/if_link.h>

#include <string_view>

#include "BrelNetlinkSocket.h"
#include "OrvTypes.h"
#include "base/Export.h"

// Reads how many bytes a network interface has received, with one link dump for each call. It
// borrows a route netlink socket, which must outlive its last call.
class HUX_EXPORT BrelByteCounter {
public:
    BrelByteCounter();

    void InitializeLinks(BrelNetlinkSocket* socket);

    // The kernel's 32-bit counter, which wraps. On failure `*bytes` stays as it was.
    OrvRetType getByteCount(uint32_t* bytes, const char* ifname);

    static void HandleNlMsg(void* counter, nlmsghdr* message, unsigned length);

    // Takes the name and the statistics of a link message. Returns how many of the two it met.
    int nl_parse_link_info(nlmsghdr* message);

    // Forgets the last link. Returns the emptied name.
    char* flush();

private:
    enum Status : uint32_t { SEARCHING = 0, FOUND = 2 };

    // Whether the message may be that of the wanted link: it names no other first. The kernel
    // names a link before it tells anything else of it, so another link's message is read no
    // further than its name.
    bool mayBeWantedLink(nlmsghdr* message);

    BrelNetlinkSocket* mSocket = nullptr;
    char mName[256] = {};
    rtnl_link_stats mStats{};
    std::string_view mWantedName;  // the caller's text, during getByteCount only
    Status mStatus = SEARCHING;
};
