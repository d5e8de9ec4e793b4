#include "selection/InterfaceTable.h"

#include <net/if.h>

#include "base/Log.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

}  // namespace

const BrelInterfaceStateStruct* InterfaceTable::stateOf(uint32_t index) const {
    const auto found = states.find(index);
    return found == states.end() ? nullptr : &found->second;
}

std::optional<uint32_t> InterfaceTable::indexOf(orv_rat_type rat) const {
    for (const auto& [index, state] : states) {
        if (state.rat == rat) return index;
    }
    return std::nullopt;
}

std::set<uint32_t> InterfaceTable::indexes() const {
    std::set<uint32_t> all;
    for (const auto& [index, held] : addresses) all.insert(index);
    return all;
}

void InterfaceTable::remove(uint32_t index) {
    addresses.erase(index);
    states.erase(index);
    forgetName(index);
}

const std::string& InterfaceTable::nameOf(uint32_t index) const {
    std::string& name = mNames[index];
    if (name.empty()) name = kernelNameOf(index);
    return name;
}

void InterfaceTable::dump() const {
    if (!isLogged(ORV_LOG_DEBUG)) return;
    for (const auto& [index, held] : addresses) {
        for (const BrelInterfaceAddress& address : held) {
            HUX_LOGD("if %d family %d addr %s", index, address.addr.family(),
                     address.addr.toString().c_str());
        }
    }
}

std::string kernelNameOf(uint32_t index) {
    char name[IF_NAMESIZE];
    return textOr(if_indextoname(index, name));
}
