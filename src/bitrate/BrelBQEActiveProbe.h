#pragma once

#include <cstdint>
#include <string>

#include "base/Export.h"

class BrelBqeDbOperator;

// Asks the host for the test download, as far as load control allows: each costs the user data and
// the server capacity. It belongs to BQSampling.
class HUX_EXPORT BrelBQEActiveProbe {
public:
    // Loads this month's count, and when the month ends.
    void InitializeLinks(BrelBqeDbOperator& dbOperator);
    // Only downloads that follow a pass are counted.
    void NotifyIcdOutcome(bool passed);

    // Beyond the month's `quota`, a download is allowed with a chance of `prob` percent.
    bool isActiveBqeAllowed(uint32_t quota, uint32_t prob, BrelBqeDbOperator& dbOperator);

    // False, with nothing sent, when load control refuses.
    bool start(const std::string& bssid, const std::string& url, float sizeMb, uint32_t quota,
               uint32_t prob, BrelBqeDbOperator& dbOperator);
    void stop();
    // The host has ended the download by itself.
    void noteEnded() { mDownloading = false; }
    bool isDownloading() const { return mDownloading; }

    static void sendPostParams(const std::string& bssid, const std::string& url, uint32_t kbps,
                               uint32_t seconds);

private:
    void startNewMonthIfDue(BrelBqeDbOperator& dbOperator);
    void count(BrelBqeDbOperator& dbOperator);

    bool mIcdPassed = false;
    bool mDownloading = false;
    uint32_t mBqeCount = 0;
    long mResetTime = 0;  // seconds since the epoch
};
