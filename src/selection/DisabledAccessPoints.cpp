#include "selection/DisabledAccessPoints.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "base/Text.h"
#include "selection/BrelInterfaceManager.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

BrelLinkNAPIRecord recordFor(std::string_view bssid) {
    BrelLinkNAPIRecord record;
    copyText(record.bssid, bssid);
    return record;
}

timespec expiryAfter(std::chrono::seconds duration) {
    const auto now = readClock(CLOCK_BOOTTIME);
    if (!now) HUX_LOGE("Unable to get time: %s", errnoText().c_str());
    timespec expiry{};
    OrvTimer::addTimeSpec(now.value_or(timespec{}), {.tv_sec = duration.count()}, expiry);
    return expiry;
}

}  // namespace

DisabledAccessPoints::DisabledAccessPoints(BrelInterfaceManager& manager, OrvTimer& timer)
    : mManager(manager), mTimer(timer) {}

DisabledAccessPoints::~DisabledAccessPoints() {
    if (mRecords.empty()) return;
    mRecords.clear();
    publish();
}

void DisabledAccessPoints::disable(std::string_view bssid, uint32_t devid,
                                   std::chrono::seconds duration) {
    BrelLinkNAPIRecord record = recordFor(bssid);
    if (mRecords.contains(record)) {
        HUX_LOGI("Cannot insert id %s from dev %d into disabled of size %zu", record.bssid, devid,
                 mRecords.size());
    } else {
        record.expiry = expiryAfter(duration);
        record.timer = std::make_unique<ScopedTimer>(mTimer);
        record.timer->startOnce(duration, BrelInterfaceManager::WlanBssidDisableTimeout, &mManager);
        mRecords.insert(std::move(record));
    }
    publish();
}

void DisabledAccessPoints::sweep(bool force) {
    const auto now = readClock(CLOCK_BOOTTIME);
    if (!now) {
        HUX_LOGE("Unable to clock_gettime: %s", errnoText().c_str());
        return;
    }
    const auto isReleased = [&](const auto& record) { return release(record, *now, force); };
    if (std::erase_if(mRecords, isReleased) == 0) return;
    publish();
    HUX_LOGD("%s:%d reconfig disabled %zu aps", HUX_HERE, mRecords.size());
}

void DisabledAccessPoints::releaseWhenNotGood() {
    if (!mWlanGood) return sweep(/*force=*/true);
    for (const BrelLinkNAPIRecord& record : mRecords) record.pendingUnblacklist = true;
}

void DisabledAccessPoints::setVerdictState(BaseDefaultStateEnum_e state) {
    const bool wasGood = std::exchange(mWlanGood, state == WLAN_GOOD);
    if (!wasGood || mWlanGood) return;

    const auto isReleased = [](const BrelLinkNAPIRecord& record) {
        if (!record.pendingUnblacklist) return false;
        HUX_LOGD("%s:%d, BSSID %s will be cleared from blacklist as HUX is not in WLAN GOOD",
                 HUX_HERE, record.bssid);
        return true;
    };
    if (std::erase_if(mRecords, isReleased) > 0) publish();
}

bool DisabledAccessPoints::contains(std::string_view bssid) const {
    const auto record = mRecords.find(recordFor(bssid));
    if (record == mRecords.end()) return false;

    const auto now = readClock(CLOCK_BOOTTIME);
    timespec left{};
    if (now && OrvTimer::subTimeSpec(record->expiry, *now, left)) {
        HUX_LOGD("%s:%d, BSSID %s is already in blacklist. Time remaining: %ld sec %ld nsec",
                 HUX_HERE, record->bssid, left.tv_sec, left.tv_nsec);
    }
    return true;
}

void DisabledAccessPoints::publish() const {
    BrelWlanLinkMgr* wlan = mManager.getWlanLinkManager();
    if (wlan && !wlan->ConfigureDisallowedAccessPoints(mRecords)) {
        HUX_LOGE("Blacklisting of BSSID is unsuccessful");
    }
}

// Returns whether the record is to go now. One that has to wait is marked instead.
bool DisabledAccessPoints::release(const BrelLinkNAPIRecord& record, const timespec& now,
                                   bool force) const {
    if (force) {
        HUX_LOGD("%s:%d, Removing the blacklist timer for bssid %s", HUX_HERE, record.bssid);
    } else if (record.pendingUnblacklist || OrvTimer::cmpTimeSpec(now, record.expiry) < 0) {
        HUX_LOGD(
            "Blacklist Timer has not expired for BSSID %s or is already in Pending Unblacklist",
            record.bssid);
        return false;
    }
    HUX_LOGD("Blacklist Timer has expired for BSSID %s. Erasing from disabled set", record.bssid);
    if (force || !mWlanGood) return true;

    record.pendingUnblacklist = true;
    HUX_LOGD("BSSID %s is marked for pending Unblacklist", record.bssid);
    return false;
}
