#pragma once

#include <functional>
#include <vector>

#include "bitrate/BQEngine.h"

// The clients that wait for a result from BQSampling, which owns this, in the order they came.
//
// A client leaves before its result is reported, so it gets no second one. A client that arrives
// from inside a result callback is a latecomer: it is no part of the check under way, and it
// outlasts the end of the estimation.
class BitrateClients {
public:
    using Check = std::function<BQEngineOutcome(BQEngine*)>;

    void add(BQEngine* client);
    // False when it was not there.
    bool remove(BQEngine* client);
    // Drops everybody without a result.
    void clear();

    bool contains(const BQEngine* client) const;
    size_t size() const { return mClients.size() + mLatecomers.size(); }
    bool empty() const { return size() == 0; }
    // Whether the caller may be running inside a result callback.
    bool isJudging() const { return mJudging; }

    // Puts each client to `check`. True when none is left but latecomers, and the estimation has
    // to end; otherwise the latecomers join it.
    bool judge(const Check& check);
    // The latecomers take the place of the others, to begin the next estimation.
    void keepLatecomersOnly();

    bool isAnyPassedBy(uint32_t bps) const;
    // Failed only when every client's channel has, and undecided while any one is.
    BaseCqeStateEnum_e cqeState() const;

private:
    std::vector<BQEngine*> mClients;
    std::vector<BQEngine*> mLatecomers;
    bool mJudging = false;
};
