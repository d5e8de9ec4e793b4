#pragma once

#include <string_view>

#include "base/ControllerStateView.h"
#include "selection/BrelLinkNAPIRecord.h"

class BrelInterfaceManager;

// The access points that the supplicant is told to avoid, each for a time. While the Wi-Fi is the
// good default the list does not shrink, lest the supplicant roam to one that has just failed. The
// interface manager owns it.
class DisabledAccessPoints {
public:
    DisabledAccessPoints(BrelInterfaceManager& manager, OrvTimer& timer);
    // Gives back those still disabled, which nothing would release otherwise.
    ~DisabledAccessPoints();

    // One that is disabled already keeps its expiry. `devid` is for the log.
    void disable(std::string_view bssid, uint32_t devid, std::chrono::seconds duration);
    // Releases those whose time is over or, with `force`, all.
    void sweep(bool force);
    // Releases all as soon as the Wi-Fi is not good.
    void releaseWhenNotGood();
    void setVerdictState(BaseDefaultStateEnum_e state);

    bool contains(std::string_view bssid) const;
    // Hands the whole list to the supplicant.
    void publish() const;

private:
    bool release(const BrelLinkNAPIRecord& record, const timespec& now, bool force) const;

    BrelInterfaceManager& mManager;
    OrvTimer& mTimer;
    BrelLinkNAPIRecordSet mRecords;
    bool mWlanGood = false;
};
