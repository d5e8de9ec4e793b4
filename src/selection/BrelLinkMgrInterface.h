#pragma once

#include <set>

#include "OrvTypes.h"
#include "base/BrelVeshSockAddrUnion.h"
#include "base/Log.h"

// Looks after the interfaces of one kind of link. The interface manager owns one of each kind.
class HUX_EXPORT BrelLinkMgrInterface {
public:
    static constexpr uint32_t kUnlimitedThroughput = UINT32_MAX;

    virtual ~BrelLinkMgrInterface() = default;
    virtual void Initialize() {}
    virtual void Spare() {}
    // Takes the indexes that it claims out of `ids`. Returns its RAT, or ORV_RAT_UNCLAIMED.
    virtual orv_rat_type GetInterfaceIds(std::set<uint32_t>& ids) = 0;
    virtual void AddressAvailable(const BrelVeshSockAddr_t& addr) = 0;
    virtual void AddressUnavailable(const BrelVeshSockAddr_t& addr) = 0;
    virtual uint32_t GetCurrentThroughput() = 0;

protected:
    // Logs the name that the host has for the link's interface. Returns whether there is one.
    static bool isNamed(const char* ifName, LogModule module) {
        const bool named = *ifName != '\0';
        HUX_LOG_AS(module, ORV_LOG_DEBUG, "GetInterfaceIds - Interface is %s",
                   named ? ifName : "NULL");
        return named;
    }
};
