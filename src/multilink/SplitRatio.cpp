/*
 * Turns the latest scores of the two links into a pair of shares that add up to one, give or take
 * rounding. A new score replaces the stored pair only when the spread between the shares moves far
 * enough.
 */
#include "multilink/SplitRatio.h"

#include <cmath>
#include <cstdlib>

#include "base/Log.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kMultilink;

// Scores run from 0 to 100, so the greatest lead takes all the traffic.
constexpr float kPointsPerWholeShare = 200;

// Signed, so that swapping the shares is a change.
float spread(const PerLink<float>& shares) {
    return shares[kPrimaryLink] - shares[kSecondaryLink];
}

float toThreeDecimals(float share) {
    return std::strtof(formatText("%.3f", share).c_str(), nullptr);
}

}  // namespace

bool SplitRatio::updateLqeScore(int link, int score) {
    HUX_TRACE();
    HUX_LOGT("%s:%d Score for iface %d is %d", HUX_HERE, link, score);
    mScores[link] = score;
    return updateLqaRatio();
}

void SplitRatio::resetLqaUpdateCount() {
    HUX_TRACE();
    mLqaUpdateCount = 0;
}

bool SplitRatio::updateLqaRatio() {
    HUX_TRACE();
    if (!mScores[kPrimaryLink] || mLqaUpdateCount != 0) return false;
    const float lead = static_cast<float>(*mScores[kPrimaryLink]) -
                       static_cast<float>(mScores[kSecondaryLink].value_or(0));
    // Scores of 80 and 60 give a lead of 20, shares of 0.6 and 0.4 and a spread of 0.2.
    const PerLink<float> shares{kEvenShare + lead / kPointsPerWholeShare,
                                kEvenShare - lead / kPointsPerWholeShare};
    // The comparison is with the last accepted shares, not with the last score, so small steps add
    // up until they reach the threshold.
    if (std::abs(spread(mShares) - spread(shares)) < mThreshold) return false;
    mShares = {toThreeDecimals(shares[kPrimaryLink]), toThreeDecimals(shares[kSecondaryLink])};
    return true;
}
