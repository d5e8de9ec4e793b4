#pragma once

#include "selection/BrelLinkMgrInterface.h"

HUX_EXPORT extern const char* const BREL_CELLULAR_LINK_MANAGER_INTERFACE_PREFIX;

// Claims the interface that the host's cellular record names.
class HUX_EXPORT BrelCellularLinkMgr : public BrelLinkMgrInterface {
public:
    BrelCellularLinkMgr();

    // Answers with its RAT whenever that interface exists, even if it is not among `ids`.
    orv_rat_type GetInterfaceIds(std::set<uint32_t>& ids) override;
    void AddressAvailable(const BrelVeshSockAddr_t& addr) override;
    void AddressUnavailable(const BrelVeshSockAddr_t& addr) override;
    uint32_t GetCurrentThroughput() override { return kUnlimitedThroughput; }
};
