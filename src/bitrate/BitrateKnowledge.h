#pragma once

#include <string>

#include "OrvEvents.h"
#include "bitrate/BrelBqeBssidHistory.h"
#include "bitrate/BrelBqeCrowdInfoStore.h"
#include "bitrate/BrelBqeDbSqlite.h"
#include "bitrate/BrelBqeServerSettableParam.h"

// What BQSampling, which owns this, knows from one estimation to the next: its own results and what
// the ICD server has told it. A store that does not open leaves it all in memory.
class BitrateKnowledge {
public:
    void load();
    // Returns whether a store that did not open has done so now. Its content replaces the memory's.
    bool retryLoad();

    void addResult(const std::string& bssid, const BrelBqeResult& result);
    void addServerFigures(const OrvSrmIcdResultEventData& figures);

    const BrelBqeBssidHistory& history() const { return mHistory; }
    const BrelBqeCrowdInfoStore& crowd() const { return mCrowd; }
    uint32_t mbw() const { return mMbw.get(); }
    uint32_t prob() const { return mProb.get(); }
    uint32_t quota() const { return mQuota.get(); }
    BrelBqeDbOperator& dbOperator() { return mDbOperator; }

private:
    void readStore();
    void replaceCrowdInfo(const OrvSrmIcdResultEventData& figures);

    BrelBqeDbSqlite mStore;
    bool mLoadFailed = false;
    BrelBqeDbOperator mDbOperator{mStore};
    BrelBqeBssidHistory mHistory;
    BrelBqeCrowdInfoStore mCrowd;
    BrelBqeMbw mMbw;
    BrelBqeProb mProb;
    BrelBqeQuota mQuota;
};
