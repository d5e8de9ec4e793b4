/*
 * Looks up and replaces crowd figures in a map with one entry per BSSID.
 */
#include "bitrate/BrelBqeCrowdInfoStore.h"

bool BrelBqeCrowdInfoStore::contains(const std::string& bssid) const {
    return mInfo.contains(bssid);
}

const BrelBqeCrowdInfo& BrelBqeCrowdInfoStore::getCrowdInfo(const std::string& bssid) const {
    // Static, because the returned reference must stay valid after the call.
    static constexpr BrelBqeCrowdInfo kNoInfo;
    const auto found = mInfo.find(bssid);
    return found != mInfo.end() ? found->second : kNoInfo;
}

void BrelBqeCrowdInfoStore::setCrowdInfo(const std::string& bssid, const BrelBqeCrowdInfo& info) {
    mInfo.insert_or_assign(bssid, info);
}
