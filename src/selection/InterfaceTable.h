#pragma once

#include <optional>
#include <string>

#include "selection/BrelInterfaceAddress.h"
#include "selection/BrelLinkMgrInterface.h"
#include "selection/BrelLinkNAPIRecord.h"

// Who has claimed an interface, and as what.
struct BrelInterfaceStateStruct {
    orv_rat_type rat = ORV_RAT_WWAN;
    BrelLinkMgrInterface* manager = nullptr;  // never null in the table
    BrelLinkNAPIType accessPoint;
};

// What is known of each interface, by its kernel index. The interface manager owns it and shares it
// with its collaborators.
class InterfaceTable {
public:
    // Null for an index that nobody has claimed.
    const BrelInterfaceStateStruct* stateOf(uint32_t index) const;
    std::optional<uint32_t> indexOf(orv_rat_type rat) const;
    std::set<uint32_t> indexes() const;
    void remove(uint32_t index);

    // Empty when the kernel has no such interface. Asking the kernel costs more than the rest of a
    // selection, so a name is remembered until it is forgotten.
    const std::string& nameOf(uint32_t index) const;
    void forgetName(uint32_t index) { mNames.erase(index); }

    void dump() const;

    BrelAddressTable addresses;
    std::unordered_map<uint32_t, BrelInterfaceStateStruct> states;

private:
    mutable std::unordered_map<uint32_t, std::string> mNames;
};

// Asks the kernel, and gives 0 when it has no such interface. Asking takes a descriptor, so while
// the process has none to spare the last answer stands.
uint32_t kernelIndexOf(const std::string& name);
