/*
 * Pairs a list of attached engines with one sampling strategy, which Initialize picks for the
 * chipset. Until that has happened engines can enrol, but nothing samples and Attach reports an
 * error. Attaching and detaching decide whether the strategy runs, and the notify methods pass its
 * samples and outcomes on to the engines. Engines owed a default outcome stand in a second list as
 * well, which must never name an engine that has left the first.
 */
#include "channel/CQSampling.h"

#include "OrvConfigs.h"
#include "OrvUtils.h"
#include "base/Log.h"
#include "base/Snapshot.h"
#include "base/Text.h"
#include "channel/CQEGeneric.h"
#include "channel/CQEOstrel.h"
#include "channel/CQETarsk.h"
#include "channel/CQEngine.h"
#include "channel/Radio.h"

const std::string CQSampling::WLAN_LINK_MANAGER_WLAN_CHIPSET_ID = "KIB";

const char* const wlanChipsetString[] = {
    "WLAN_CHIPSET_UNKNOWN", "WLAN_CHIPSET_NON_RUV", "WLAN_CHIPSET_OSTREL",
    "WLAN_CHIPSET_TARSK",   "WLAN_CHIPSET_PELGOR",  nullptr,
};

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

// The room readWlanChipsetOEM assumes behind its pointer, so a caller's buffer must not be
// smaller.
constexpr size_t kOemSize = 8;

// A timer of 0 is how a configuration turns CQE off.
bool disablesCqe(const BrelCQEConfigType& config) {
    return config.CQETimer == 0;
}

}  // namespace

CQSampling::CQSampling(OrvSrm& srm, bool verbose, BrelByteCounter& byteCounter)
    : mSrm(srm), mByteCounter(byteCounter), mVerbose(verbose) {
    if (mVerbose) HUX_TRACE();
}

// The engines are not owned and may outlive the sampler, so each one still enrolled is told that
// it is detached.
CQSampling::~CQSampling() {
    for (const Observer& observer : mObservers) observer.engine->onDetached();
}

void CQSampling::Initialize(OrvTimer& timer, OrvCom& com,
                            const ControllerStateView* /*controller*/) {
    // The flag is set before the strategy is made, so a first call that finds no strategy also
    // uses up the only attempt.
    if (std::exchange(mInitialized, true)) {
        HUX_LOGI("CQSampling has already initialized!");
        return;
    }
    mStrategy = makeStrategy(timer, com);
    if (!mStrategy) {
        HUX_LOGE("%s:%d,%s", HUX_HERE, chipsetChoiceText(CHIPSET_UNKNOWN));
        return;
    }
    if (mVerbose) HUX_LOGD("%s:%d,%s", HUX_HERE, chipsetChoiceText(mChipsetType));
    mStrategy->setCqSamplingObject(this);
}

std::unique_ptr<CQEStrategy> CQSampling::makeStrategy(OrvTimer& timer, OrvCom& com) {
    switch (getWlanChipsetType()) {
        case CHIPSET_GENERIC:
            return std::make_unique<CQEGeneric>(timer, mSrm, mVerbose);
        case CHIPSET_OSTREL:
            return std::make_unique<CQEOstrel>(timer, com, mSrm, mVerbose);
        case CHIPSET_TARSK:
            return std::make_unique<CQETarsk>(timer, com, mSrm, mVerbose, mByteCounter);
        case CHIPSET_SULVO:
            return std::make_unique<CQESulvo>(timer, com, mSrm, mVerbose, mByteCounter);
        case CHIPSET_PELGOR:
            return std::make_unique<CQEPelgor>(timer, com, mSrm, mVerbose, mByteCounter);
        default:
            return nullptr;
    }
}

// CHIPSET_UNKNOWN doubles as the mark for "not detected yet", so a detection that ends in it is
// repeated at the next call. Another maker's device counts as generic without OrvUtils being
// asked.
chipsetType_t CQSampling::getWlanChipsetType() {
    if (mChipsetType == CHIPSET_UNKNOWN) {
        mChipsetType = isWlanChipsetOEMKIB() ? OrvUtils::getWlanChipsetType() : CHIPSET_GENERIC;
    }
    return mChipsetType;
}

bool CQSampling::isWlanChipsetOEMKIB() {
    // A device that names no maker counts as this one's.
    char oem[kOemSize];
    copyText(oem, WLAN_LINK_MANAGER_WLAN_CHIPSET_ID);
    readWlanChipsetOEM(oem);
    // One operand is a std::string, so this compares the text and not the addresses.
    const bool matches = oem == WLAN_LINK_MANAGER_WLAN_CHIPSET_ID;
    HUX_LOGD("%s:%d Wlan Chipset OEM is %sKIB.", HUX_HERE, matches ? "" : "not ");
    return matches;
}

// The result is ORV_RET_OK even when nothing was read, so a caller can learn of that only by
// filling the buffer beforehand, as isWlanChipsetOEMKIB does.
OrvRetType CQSampling::readWlanChipsetOEM(char* oem) {
    const OrvConfigs* configs = OrvConfigs::getInstance();
    OrvConfigs::OrvConfigPropertyStruct property{.id = OrvConfigs::kWlanChipsetOem};
    if (oem && configs && configs->getConfigValue(property) == ORV_RET_OK) {
        copyText({oem, kOemSize}, fieldText(property.value));
        HUX_LOGD("%s:%d Wlan Chipet OEM is set to %s", HUX_HERE, oem);
    }
    return ORV_RET_OK;
}

OrvRetType CQSampling::Attach(CQEngine* engine) {
    if (!engine) {
        HUX_LOGE("Got NULL pointer for CQE observer!");
        return ORV_RET_ERROR;
    }
    const BrelCQEConfigType& config = engine->getConfig();
    // Must be taken before enrol() changes the list. It is true only when the sole engine attaches
    // again, and that restarts the estimate. An engine that joins others must not, since cqeEnable
    // resets the data of all of them.
    const bool wasAlone = mObservers.size() == 1 && mObservers.front().engine == engine;
    enrol(*engine, !disablesCqe(config));
    HUX_LOGT("Attach ob list size:%zu, addr %p", mObservers.size(), &mObservers);
    if (!mStrategy) return ORV_RET_ERROR;

    // The new engine is already enrolled here and counts in areSamplesWanted(). If the only engine
    // has CQE disabled, this branch is taken and cqeEnable ends in the strategy's
    // cqeDisable(true).
    if (!mStrategy->isRunning() || !areSamplesWanted()) {
        // Whatever earlier engines left behind must not cost this one its outcome.
        stop();
        mStrategy->setCQEState(WLAN_CQE_READY);
        return cqeEnable(config);
    }
    // Others keep the sampling going, so this engine's default outcome has to be scheduled on its
    // own.
    if (disablesCqe(config)) mStrategy->scheduleDisabledOutcome();
    // An engine that was alone can get here only if it wants samples itself, so cqeEnable does not
    // take its disabled path.
    return wasAlone ? cqeEnable(config) : ORV_RET_OK;
}

void CQSampling::enrol(CQEngine& engine, bool wantsSamples) {
    engine.onAttached(*this);
    // Attaching again keeps the entry and its serial and only renews wantsSamples, so an engine is
    // never listed twice.
    if (const auto known = find(&engine); known != mObservers.end()) {
        known->wantsSamples = wantsSamples;
    } else {
        mObservers.push_back({&engine, ++mLastSerial, wantsSamples});
    }
    // Erasing first keeps the engine from waiting twice, and drops an old wait if its
    // configuration now enables CQE.
    std::erase(mAwaitingDisabledOutcome, &engine);
    if (!wantsSamples) mAwaitingDisabledOutcome.push_back(&engine);
}

OrvRetType CQSampling::Detach(CQEngine* engine) {
    // Null is never enrolled, so it ends as not found, and the engine can be dereferenced below.
    const auto observer = find(engine);
    if (observer == mObservers.end()) {
        HUX_LOGD("Can find CQE observer:%p", engine);
        return ORV_RET_ERROR;
    }
    mObservers.erase(observer);
    std::erase(mAwaitingDisabledOutcome, engine);
    engine->onDetached();
    HUX_LOGT("Detach ob list size:%zu", mObservers.size());
    if (!mStrategy) return mObservers.empty() ? ORV_RET_ERROR : ORV_RET_OK;

    if (mAwaitingDisabledOutcome.empty()) mStrategy->cancelDisabledOutcome();
    // With one engine that wants samples and one that has CQE disabled, the first one's leaving
    // stops the sampling although the list is not empty.
    if (!areSamplesWanted()) stop();
    return ORV_RET_OK;
}

std::vector<CQSampling::Observer>::iterator CQSampling::find(const CQEngine* engine) {
    return std::ranges::find(mObservers, engine, &Observer::engine);
}

bool CQSampling::areSamplesWanted() const {
    return std::ranges::any_of(mObservers, &Observer::wantsSamples);
}

// Unlike cqeDisable, this also works in WLAN_CQE_STOPPED.
void CQSampling::stop() {
    // Callers must have checked mStrategy. Clearing the flag keeps a sample from before the stop
    // from being replayed to an engine that attaches later.
    mRawCacheSet = false;
    mStrategy->doCleanup();
}

OrvRetType CQSampling::cqeEnable(const BrelCQEConfigType& config) {
    if (mVerbose) HUX_TRACE();
    if (!mStrategy) return ORV_RET_ERROR;
    // Returns before the resets, so the engines' results and data stay as they are when CQE is
    // disabled.
    if (disablesCqe(config)) {
        if (mVerbose) HUX_LOGD("skip cqe since disabled");
        return mStrategy->cqeDisable(true);
    }
    resetObserversCqeResult();
    resetObserversCQEData();
    return mStrategy->cqeEnable();
}

OrvRetType CQSampling::cqeDisable(bool disabledByConfig) {
    if (mVerbose) HUX_TRACE();
    mRawCacheSet = false;
    return mStrategy ? mStrategy->cqeDisable(disabledByConfig) : ORV_RET_ERROR;
}

CQEngineState CQSampling::getCQEState() {
    return mStrategy ? mStrategy->getCQEState() : WLAN_CQE_NOT_READY;
}

void CQSampling::setCQEState(CQEngineState state) {
    if (mStrategy) mStrategy->setCQEState(state);
}

void CQSampling::setWlanInterfaceName(const char* name) {
    HUX_LOGT("Set Iface Name : %s", textOr(name));
    if (mStrategy) mStrategy->setWlanInterfaceName(name);
}

void CQSampling::notifyObservers(void* payload) {
    HUX_LOGD("observer size is %zu, addr %p", mObservers.size(), &mObservers);
    // A callback may change mObservers, which would invalidate the iterators of a plain loop.
    forEachRemaining(mObservers, [&](const Observer& observer) {
        if (!observer.wantsSamples) return;
        HUX_LOGD("onDataAvailable notify observer. ");
        observer.engine->onDataAvailable(payload);
    });
}

// Unlike a sample, an outcome also goes to engines that want no samples.
void CQSampling::notifyCQEOutcome(const CQEngineOutcome& outcome) {
    forEachRemaining(mObservers,
                     [&](const Observer& observer) { observer.engine->onCQEOutcome(outcome); });
}

void CQSampling::notifyDisabledObservers() {
    forEachRemaining(mAwaitingDisabledOutcome, [&](CQEngine* engine) {
        // Taken off before the callback, because the engine may destroy itself there, or attach
        // again and queue for a new outcome that a later erase would lose.
        std::erase(mAwaitingDisabledOutcome, engine);
        engine->onCQEOutcome({});
    });
}

void CQSampling::resetObserversCqeResult() {
    for (const Observer& observer : mObservers) observer.engine->resetCqeResult();
}

void CQSampling::resetObserversCQEData() {
    for (const Observer& observer : mObservers) observer.engine->resetCQEData();
}

void CQSampling::setRawDataCache(void* payload) {
    // As the flag is set only past this check and mStrategy is never cleared, getRawDataCache can
    // use mStrategy on the strength of the flag alone.
    if (!payload || !mStrategy || mObservers.empty()) return;
    mStrategy->setRawDataCache(payload);
    mRawCacheSet = true;
}

void* CQSampling::getRawDataCache() {
    return mRawCacheSet ? mStrategy->getRawDataCache() : nullptr;
}

bool CQSampling::isRawDataCacheSet() const {
    return mRawCacheSet;
}

void CQSampling::replayCachedSample(CQEngine* engine) {
    const auto observer = find(engine);
    if (!mRawCacheSet || observer == mObservers.end() || !observer->wantsSamples) return;
    engine->onDataAvailable(getRawDataCache());
}
