#pragma once

#include <optional>

#include "base/Export.h"
#include "multilink/LinkRecord.h"

// The estimator's rule for sharing traffic by the links' channel scores: the better link gets half,
// and half a percent more for each point of its lead. It carries over from one start to the next.
class HUX_EXPORT SplitRatio {
public:
    // The shares move only when their spread would change by `threshold` or more.
    explicit SplitRatio(float threshold) : mThreshold(threshold) {}

    // Returns whether the shares have moved. They do not until the primary link has a score.
    bool updateLqeScore(int link, int score);
    void resetLqaUpdateCount();

    const PerLink<float>& shares() const { return mShares; }

private:
    static constexpr float kEvenShare = 0.5F;

    bool updateLqaRatio();

    const float mThreshold;
    PerLink<std::optional<int>> mScores;
    PerLink<float> mShares{kEvenShare, kEvenShare};
    int mLqaUpdateCount = 0;  // a gate that would hold the shares still; nothing closes it
};
