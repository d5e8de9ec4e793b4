#include "bitrate/BrelBQEActiveProbe.h"

#include <cstdlib>

#include "base/BrelVirtualMonthOffset.h"
#include "base/Clock.h"
#include "base/HostMessage.h"
#include "base/Log.h"
#include "base/Percent.h"
#include "base/Text.h"
#include "bitrate/BrelBqeDbOperator.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

bool isDrawn(uint32_t prob) {
    std::srand(epochSeconds());
    const auto selection = static_cast<uint32_t>(drawPercent());
    if (selection < prob) {
        HUX_LOGD("Random selection %u < BQE load control probability %u, Active BQE allowed",
                 selection, prob);
        return true;
    }
    HUX_LOGD("Random selection %u > BQE load control probability %u, Active BQE not allowed",
             selection, prob);
    return false;
}

}  // namespace

void BrelBQEActiveProbe::InitializeLinks(BrelBqeDbOperator& dbOperator) {
    HUX_TRACE();
    if (dbOperator.operate(BrelBqeGetBqeCountOperation(mBqeCount))) {
        HUX_LOGD("Setting bqe load control count to:[%u]", mBqeCount);
    } else {
        HUX_LOGW("DB operation for get bqe count failed");
    }

    if (unsigned resetTime = 0; dbOperator.operate(BrelBqeGetResetTimeOperation(resetTime))) {
        mResetTime = resetTime;
        HUX_LOGD("Setting bqe reset time to:[%u]", resetTime);
    } else {
        HUX_LOGW("DB operation for get bqe reset time failed");
    }
}

void BrelBQEActiveProbe::NotifyIcdOutcome(bool passed) {
    mIcdPassed = passed;
}

bool BrelBQEActiveProbe::isActiveBqeAllowed(uint32_t quota, uint32_t prob,
                                            BrelBqeDbOperator& dbOperator) {
    if (quota == 0) {
        HUX_LOGD("BQE server quota is 0, Active BQE not allowed");
        return false;
    }
    startNewMonthIfDue(dbOperator);
    if (mBqeCount > quota) return isDrawn(prob);
    HUX_LOGD("BQE load control count:[%u] <= serverQuota[%u], Active BQE allowed", mBqeCount,
             quota);
    return true;
}

void BrelBQEActiveProbe::startNewMonthIfDue(BrelBqeDbOperator& dbOperator) {
    if (!BrelVirtualMonthOffset::resetIfRequired(&mResetTime)) return;
    HUX_LOGD(
        "Resetting BQE load control count to 0 due to virtual month offset expiry, Next reset "
        "time:[%ld]",
        mResetTime);
    mBqeCount = 0;
    // The count goes first, so that last month's is never found beside the new date.
    dbOperator.operate(BrelBqeSetBqeCountOperation(mBqeCount));
    dbOperator.operate(BrelBqeSetResetTimeOperation(mResetTime));
}

bool BrelBQEActiveProbe::start(const std::string& bssid, const std::string& url, float sizeMb,
                               uint32_t quota, uint32_t prob, BrelBqeDbOperator& dbOperator) {
    HUX_LOGD("Start active probing, uri: %s", url.c_str());
    if (!isActiveBqeAllowed(quota, prob, dbOperator)) return false;
    HUX_LOGD("Load control allows performing active BQE");

    ActiveProbeRequest request;
    copyText(request.bssid, bssid);
    copyText(request.url, url);
    copyText(request.sizeMb, formatText("%.2f", sizeMb));
    mDownloading = true;
    sendHostMessage(request);
    count(dbOperator);
    return true;
}

void BrelBQEActiveProbe::count(BrelBqeDbOperator& dbOperator) {
    if (!mIcdPassed) {
        HUX_LOGD("ICD did not pass, not incrementing Active BQE count");
        return;
    }
    ++mBqeCount;
    HUX_LOGD("ICD passed, incrementing Active BQE count to:[%u]", mBqeCount);
    dbOperator.operate(BrelBqeSetBqeCountOperation(mBqeCount));
}

void BrelBQEActiveProbe::stop() {
    HUX_LOGD("%s:%d, Sending message REQUEST_STOP_ACTIVE_PROBE with ID:[%d]", HUX_HERE,
             REQUEST_STOP_ACTIVE_PROBE);
    mDownloading = false;
    sendHostMessage(REQUEST_STOP_ACTIVE_PROBE);
}

void BrelBQEActiveProbe::sendPostParams(const std::string& bssid, const std::string& url,
                                        uint32_t kbps, uint32_t seconds) {
    PostFindingsRequest request{.throughputKbps = kbps, .timestamp = seconds};
    copyText(request.bssid, bssid);
    copyText(request.url, url);
    sendHostMessage(request);
}
