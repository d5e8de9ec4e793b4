#include "bitrate/BitrateClients.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/Log.h"
#include "base/Snapshot.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

}  // namespace

void BitrateClients::add(BQEngine* client) {
    if (!contains(client)) (mJudging ? mLatecomers : mClients).push_back(client);
    HUX_LOGD("attached %p", client);
}

bool BitrateClients::remove(BQEngine* client) {
    if (std::erase(mClients, client) + std::erase(mLatecomers, client) == 0) return false;
    HUX_LOGD("Detached %p", client);
    return true;
}

void BitrateClients::clear() {
    mLatecomers.clear();
    keepLatecomersOnly();
}

bool BitrateClients::contains(const BQEngine* client) const {
    return std::ranges::count(mClients, client) + std::ranges::count(mLatecomers, client) > 0;
}

bool BitrateClients::judge(const Check& check) {
    mJudging = true;
    forEachRemaining(mClients, [&](BQEngine* client) {
        std::erase(mClients, client);
        if (check(client) == BQE_OUTCOME_PENDING) {
            mClients.push_back(client);
        } else {
            HUX_LOGD("detaching it1=%p", client);
        }
    });
    mJudging = false;

    if (mClients.empty()) return true;
    for (BQEngine* latecomer : std::exchange(mLatecomers, {})) mClients.push_back(latecomer);
    return false;
}

void BitrateClients::keepLatecomersOnly() {
    for (const BQEngine* client : mClients) HUX_LOGD("erased %p", client);
    mClients = std::exchange(mLatecomers, {});
}

bool BitrateClients::isAnyPassedBy(uint32_t bps) const {
    return std::ranges::any_of(
        mClients, [bps](BQEngine* client) { return BQEngine::isActivePassed(client, bps); });
}

BaseCqeStateEnum_e BitrateClients::cqeState() const {
    std::set<BaseCqeStateEnum_e> states;
    for (const BQEngine* client : mClients) states.insert(client->getCqeState());
    if (states.empty()) HUX_LOGW("No CQE results found!");

    for (const auto state : {CQE_DISABLE, CQE_ENABLE, CQE_PASS, CQE_FAIL}) {
        if (states.contains(state)) return state;
    }
    return CQE_PASS;
}
