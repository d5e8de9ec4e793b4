/*
 * Decides whether another check may burden the server, from a count, a quota and a percentage that
 * are loaded from the store and written back on change. admitsCheck() merely judges; the count
 * rises when the caller then uses countCheck(). resetIfDue() starts the count afresh once the
 * stored reset time has passed, and the server's parameters can replace quota and percentage in
 * between.
 */
#include "connectivity/IcdLoadControl.h"

#include "base/Clock.h"
#include "base/Percent.h"
#include "base/VirtualMonth.h"

namespace {

constexpr LogModule kLogModule = LogModule::kConnectivity;

bool loaded(bool read, const char* variable) {
    if (!read) HUX_LOGE("can't get ICD %s variable from database", variable);
    return read;
}

}  // namespace

bool IcdLoadControl::load() {
    unsigned resetTime = 0;
    // The first failed read ends the chain. If the reset time was not reached it stays 0, which
    // makes a reset due at the next resetIfDue().
    const bool complete = loaded(mStore.get_prob(&mProbability), "prob") &&
                          loaded(mStore.get_quota(&mQuota), "quota") &&
                          loaded(mStore.get_icdcount(&mCount), "icdcount") &&
                          loaded(mStore.get_resettime(&resetTime), "resettime");
    mResetTime = resetTime;
    return complete;
}

bool IcdLoadControl::admitsCheck() const {
    if (mCount < mQuota) {
        HUX_LOGD("ICD count %u is less than quota %u", mCount, mQuota);
        return true;
    }
    const double draw = drawPercent();
    HUX_LOGD("Load control probability: %f", draw);
    // With a probability of 20, a draw of 12.5 is admitted and one of 20 is not.
    if (draw < mProbability) return true;
    HUX_LOGD("Random selection %f is greater than ICD load control probability %d", draw,
             mProbability);
    return false;
}

void IcdLoadControl::countCheck() {
    mStore.set_icdcount(++mCount);
}

void IcdLoadControl::resetIfDue(time_t now, uint8_t monthOffset) {
    if (mResetTime >= now) return;
    const auto today = toUtc(now);
    // Nothing has changed yet, so after a failure here the reset stays due and the next call tries
    // again.
    if (!today) {
        HUX_LOGE("localtime returned NULL");
        return;
    }
    const MonthStart next = nextMonthStart(*today, monthOffset, now);
    mCount = 0;
    mResetTime = next.time;
    // The count first: should the process die in between, the reset is merely repeated.
    mStore.set_icdcount(mCount);
    mStore.set_resettime(mResetTime);
    HUX_LOGD("Resetting ICD count, next ICD reset is on %02d/%02d", next.date.tm_mday,
             next.date.tm_mon);
}

void IcdLoadControl::takeServerParameters(const OrvSrmIcdResultEventData& parameters) {
    // A value whose flag is missing is left alone, so the earlier one stays in force.
    if (parameters.flags & ICD_HAS_ICD_QUOTA) {
        mQuota = parameters.icdQuota;
        mStore.set_quota(mQuota);
    }
    if (parameters.flags & ICD_HAS_PROBABILITY) {
        mProbability = static_cast<uint8_t>(parameters.icdProbability);
        mStore.set_prob(mProbability);
    }
}

void IcdLoadControl::dump() const {
    HUX_LOGT("ICD count %u, load quota %u probability %d", mCount, mQuota, mProbability);
}
