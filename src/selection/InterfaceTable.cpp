/*
 * Answers questions about network interfaces by their kernel index, and translates between indexes
 * and names. The address and state maps are public and filled from outside, while the remembered
 * names are private to the table.
 */
#include "selection/InterfaceTable.h"

#include <net/if.h>
#include <sys/eventfd.h>

#include <map>
#include <memory>

#include "base/Log.h"
#include "base/Text.h"
#include "base/UniqueFd.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

std::string kernelNameOf(uint32_t index) {
    char name[IF_NAMESIZE];
    return textOr(if_indextoname(index, name));
}

// The C library's errno does not tell a lack of them from an interface that is not there.
bool hasDescriptorToSpare() {
    return static_cast<bool>(UniqueFd(eventfd(0, EFD_CLOEXEC)));
}

}  // namespace

const BrelInterfaceStateStruct* InterfaceTable::stateOf(uint32_t index) const {
    const auto found = states.find(index);
    return found == states.end() ? nullptr : &found->second;
}

// If two interfaces are claimed with the same type, which one is returned is unspecified, as the
// map has no order.
std::optional<uint32_t> InterfaceTable::indexOf(orv_rat_type rat) const {
    for (const auto& [index, state] : states) {
        if (state.rat == rat) return index;
    }
    return std::nullopt;
}

// Lists the keys of the address map, not the claims. An interface whose address set has become
// empty is still listed.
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
    // An empty name is not taken as an answer, so the kernel is asked again on the next call.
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

uint32_t kernelIndexOf(const std::string& name) {
    // Never destroyed, since the host may raise events while the process exits.
    static auto& lastAnswers = *std::make_unique<std::map<std::string, uint32_t>>().release();
    const uint32_t index = if_nametoindex(name.c_str());
    // A 0 is stored only if a descriptor could be opened, which shows that the interface is really
    // absent. If a name last gave 5 and the lookup now fails for want of descriptors, 5 is
    // returned; a name never resolved gives 0.
    if (index != 0 || hasDescriptorToSpare()) lastAnswers[name] = index;
    return lastAnswers[name];
}
