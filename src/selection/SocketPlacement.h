#pragma once

#include <vector>

#include "selection/BrelInterfaceManager.h"
#include "selection/BrelSocket.h"

// The rules by which a socket gets its network: the kernel's routes come first, then the operator's
// policy, and then the verdict on the Wi-Fi. The selection owns it.
class SocketPlacement {
public:
    using RatLookup = bool (*)(uint32_t devid, orv_rat_type& rat);

    // `srm` and `policy` may be null.
    SocketPlacement(const BrelInterfaceManager& interfaces, const OrvSrm* srm,
                    const OrvPolicyConfig* policy);

    // Reads the socket's mark. Returns whether someone has already chosen a network for it.
    bool isPremarked(BrelSocket& socket) const;

    // Marks the socket if it answers BREL_RET_OK. Narrows `addresses` on the way.
    BrelVeshRetCodeType_e place(BrelSocket& socket, BrelAddressTable& addresses,
                                const BrelVeshSockAddrUnion& local) const;

    // Returns the RAT of the last interface that `accessTypes` ruled out, or ORV_RAT_UNCLAIMED.
    orv_rat_type removeUnusable(BrelAddressTable& addresses,
                                const std::vector<orv_rat_type>& accessTypes,
                                RatLookup ratOf) const;

private:
    bool isRoutedByKernel(const BrelSocket& socket, const BrelVeshSockAddrUnion& local) const;
    bool isUsable(const BrelAddressTable::value_type& interface, orv_rat_type rat) const;
    BrelVeshRetCodeType_e placeOnOnly(BrelSocket& socket, uint32_t devid, bool byOperator) const;
    BrelVeshRetCodeType_e placeAmong(BrelSocket& socket, BrelAddressTable& addresses,
                                     orv_rat_type forbidden) const;
    bool isLockedToWlan(const BrelSocket& socket, BrelAddressTable& addresses,
                        BaseDefaultStateEnum_e state) const;
    bool isMarkedFor(const BrelSocket& socket, orv_rat_type rat) const;
    BrelVeshRetCodeType_e mark(BrelSocket& socket, orv_rat_type rat, bool byOperator) const;

    const BrelInterfaceManager& mInterfaces;
    const OrvSrm* mSrm;
    const OrvPolicyConfig* mPolicy;
};
