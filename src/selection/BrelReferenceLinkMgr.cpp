#include "selection/BrelReferenceLinkMgr.h"

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

}  // namespace

orv_rat_type BrelReferenceLinkMgr::GetInterfaceIds(std::set<uint32_t>& ids) {
    HUX_LOGD("BrelReferenceLinkMgr::GetInterfaceIds");
    ids.clear();
    return ORV_RAT_OTHER;
}

void BrelReferenceLinkMgr::AddressAvailable(const BrelVeshSockAddr_t& /*addr*/) {
    HUX_LOGD("BrelReferenceLinkMgr::AddressAvailable");
}

void BrelReferenceLinkMgr::AddressUnavailable(const BrelVeshSockAddr_t& /*addr*/) {
    HUX_LOGD("BrelReferenceLinkMgr::AddressUnavailable");
}
