#include "selection/BrelCellularLinkMgr.h"

#include "base/Log.h"
#include "selection/HostLink.h"
#include "selection/InterfaceTable.h"

const char* const BREL_CELLULAR_LINK_MANAGER_INTERFACE_PREFIX = "rmnet";

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

}  // namespace

BrelCellularLinkMgr::BrelCellularLinkMgr() {
    HUX_LOGD(" BrelCellularLinkMgr constructor successfully called.");
}

orv_rat_type BrelCellularLinkMgr::GetInterfaceIds(std::set<uint32_t>& ids) {
    HUX_LOGD("BrelCellularLinkMgr::GetInterfaceIds");
    const OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGE("GetInterfaceIds - Failed to get srm");
        return ORV_RAT_UNCLAIMED;
    }
    const std::string name = readHostLink(*srm, ORV_RAT_WWAN).ifName;
    if (!isNamed(name.c_str(), kLogModule)) return ORV_RAT_UNCLAIMED;

    const uint32_t index = kernelIndexOf(name);
    if (index == 0) {
        HUX_LOGD("Interface %s does not have a devidx", name.c_str());
        return ORV_RAT_UNCLAIMED;
    }
    HUX_LOGD("Interface %d is %s", index, name.c_str());
    if (ids.erase(index) > 0) HUX_LOGD("Index %d claimed by BrelCellularLinkMgr", index);
    return ORV_RAT_WWAN;
}

void BrelCellularLinkMgr::AddressAvailable(const BrelVeshSockAddr_t& /*addr*/) {
    HUX_LOGD("BrelCellularLinkMgr::AddressAvailable");
}

void BrelCellularLinkMgr::AddressUnavailable(const BrelVeshSockAddr_t& /*addr*/) {
    HUX_LOGD("BrelCellularLinkMgr::AddressUnavailable");
}
