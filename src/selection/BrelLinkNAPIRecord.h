#pragma once

#include <cstring>
#include <memory>
#include <set>

#include "OrvTypes.h"
#include "base/ScopedTimer.h"

// The access point that an interface is associated with.
struct BrelLinkNAPIType {
    char bssid[ORV_BSSID_SIZE] = {};
};

// A disabled access point.
struct BrelLinkNAPIRecord {
    char bssid[ORV_BSSID_SIZE] = {};
    timespec expiry{};  // on the boot clock
    // Its time is over, but it stays until the Wi-Fi is no longer good.
    mutable bool pendingUnblacklist = false;
    std::unique_ptr<ScopedTimer> timer;
};

struct BrelLinkNAPIRecordCompareType {
    bool operator()(const BrelLinkNAPIRecord& a, const BrelLinkNAPIRecord& b) const {
        return std::strncmp(a.bssid, b.bssid, ORV_BSSID_SIZE) < 0;
    }
};

using BrelLinkNAPIRecordSet = std::set<BrelLinkNAPIRecord, BrelLinkNAPIRecordCompareType>;
