#pragma once

#include "selection/BrelLinkMgrInterface.h"

// Claims every interface that is neither the Wi-Fi nor the cellular one, so it is asked last.
class HUX_EXPORT BrelReferenceLinkMgr : public BrelLinkMgrInterface {
public:
    orv_rat_type GetInterfaceIds(std::set<uint32_t>& ids) override;
    void AddressAvailable(const BrelVeshSockAddr_t& addr) override;
    void AddressUnavailable(const BrelVeshSockAddr_t& addr) override;
    uint32_t GetCurrentThroughput() override { return kUnlimitedThroughput; }
};
