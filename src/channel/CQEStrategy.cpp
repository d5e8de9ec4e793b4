#include "channel/CQEStrategy.h"

#include "base/Callback.h"
#include "base/Log.h"
#include "base/Text.h"
#include "channel/CQSampling.h"

const char* const cqeStateString[] = {
    "CQE is not ready. Wlan if is down.",
    "CQE is ready. Wlan if is up.",
    "CQE is enabled.",
    "CQE mac hysteresis timer is enabled.",
    "CQE is stopped.",
};

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

constexpr ScopedTimer::Delay kFirstSampleDelay{30};
constexpr int kDefaultPeriodMillis = 2000;
constexpr const char* kPeriodProperty = "persist.vendor.orv.cqetimer";

struct Transition {
    CQEngineState from;
    CQEngineState to;

    bool operator==(const Transition&) const = default;
};

constexpr Transition kTransitions[] = {
    {WLAN_CQE_NOT_READY, WLAN_CQE_READY},          {WLAN_CQE_READY, WLAN_CQE_ENABLED},
    {WLAN_CQE_ENABLED, WLAN_CQE_NOT_READY},        {WLAN_CQE_ENABLED, WLAN_CQE_ENABLED},
    {WLAN_CQE_ENABLED, WLAN_CQE_MAC_HYSTERESIS},   {WLAN_CQE_ENABLED, WLAN_CQE_STOPPED},
    {WLAN_CQE_MAC_HYSTERESIS, WLAN_CQE_NOT_READY}, {WLAN_CQE_MAC_HYSTERESIS, WLAN_CQE_STOPPED},
    {WLAN_CQE_STOPPED, WLAN_CQE_NOT_READY},
};

}  // namespace

CQEStrategy::CQEStrategy(OrvTimer& timer, OrvSrm& srm, bool verbose,
                         std::unique_ptr<OrvDriverInterface> driver)
    : mSrm(srm),
      mVerbose(verbose),
      mDriver(std::move(driver)),
      mFirstTimer(timer),
      mPeriodicTimer(timer),
      mDisabledTimer(timer) {}

CQEStrategy::~CQEStrategy() {
    releaseDriver();
}

void CQEStrategy::setCQEState(CQEngineState requested) {
    if (std::ranges::find(kTransitions, Transition{mState, requested}) != std::end(kTransitions)) {
        HUX_LOGD(" setting cqe internal state from %s to %s", cqeStateString[mState],
                 cqeStateString[requested]);
        mState = requested;
    } else if (mState == WLAN_CQE_ENABLED && requested == WLAN_CQE_READY) {
        HUX_LOGW(" illegal transition of cqe state");
    } else if (requested > WLAN_CQE_STOPPED) {
        HUX_LOGW(" unknown CQE internal state.");
    }
}

CQEngineState CQEStrategy::getCQEState() {
    return mState;
}

bool CQEStrategy::isEnabled() const {
    return mState == WLAN_CQE_ENABLED || mState == WLAN_CQE_MAC_HYSTERESIS;
}

bool CQEStrategy::isRunning() const {
    return isEnabled() && mPeriodicTimer.isArmed();
}

OrvRetType CQEStrategy::startWithDriver(chipsetType_t chipset,
                                        OrvDriverInterface::EventCallback onRecord,
                                        OrvLogLevel failureLevel) {
    if (mState != WLAN_CQE_READY) {
        HUX_LOGE("Current cqe state is %s and cqe can't be started", cqeStateString[mState]);
        return ORV_RET_ERROR;
    }
    releaseDriver();
    if (mDriver->initialize(onRecord, onRecord ? this : nullptr, chipset) != ORV_RET_OK) {
        HUX_LOG(failureLevel, "%s:%d, Error initializing Driver Interface", HUX_HERE);
        return ORV_RET_ERROR;
    }
    mDriverInitialized = true;
    startSampling(cqeTimerExprCb);
    return ORV_RET_OK;
}

void CQEStrategy::startSampling(OrvTimer::Callback onTick) {
    mFirstTimer.startOnce(kFirstSampleDelay, cqeTimerExpr1stCb, this);
    mPeriodicTimer.startRepeating(ScopedTimer::Delay(getCQETimerValue()), onTick, this);
    setCQEState(WLAN_CQE_ENABLED);
}

OrvRetType CQEStrategy::cqeDisable(bool disabledByConfig) {
    HUX_TRACE();
    if (mState == WLAN_CQE_STOPPED) {
        HUX_LOGE("Current cqe state is already Disabled");
        return ORV_RET_ERROR;
    }
    if (disabledByConfig) {
        setCQEState(WLAN_CQE_STOPPED);
        scheduleDisabledOutcome();
    } else {
        doCleanup();
    }
    return ORV_RET_OK;
}

void CQEStrategy::doCleanup() {
    setCQEState(WLAN_CQE_NOT_READY);
    mFirstTimer.cancel();
    mPeriodicTimer.cancel();
    releaseDriver();
}

void CQEStrategy::releaseDriver() {
    if (std::exchange(mDriverInitialized, false)) mDriver->deInitialize();
}

void CQEStrategy::scheduleDisabledOutcome() {
    HUX_LOGT("CQE is disabled in Configuration file. Returning CQE GOOD immediately");
    mDisabledTimer.startOnce(ScopedTimer::Delay::zero(), cqeDisabledExprCb, this);
}

void CQEStrategy::cqeDisabledHandler() {
    if (mSampling) mSampling->notifyDisabledObservers();
}

bool CQEStrategy::shouldReadDriver() const {
    if (!isEnabled()) {
        HUX_LOGT("Current CQE state: %s. Don't restart CQE timer.", cqeStateString[mState]);
        return false;
    }
    if (mVerbose) HUX_LOGT("Current CQE state: %s", cqeStateString[mState]);
    return true;
}

void CQEStrategy::logStatisticsFailure() const {
    HUX_LOGE(" %s:%d, Error Reading/Parsing Mac Statistics from Wlan Driver", HUX_HERE);
}

void CQEStrategy::publish(void* payload) {
    if (!mSampling) return;
    mSampling->setRawDataCache(payload);
    mSampling->notifyObservers(payload);
}

void CQEStrategy::setCqSamplingObject(CQSampling* sampling) {
    mSampling = sampling;
}

CQSampling* CQEStrategy::getCqSamplingInstance() const {
    return mSampling;
}

void CQEStrategy::setWlanInterfaceName(const char* name) {
    copyText(mInterfaceName, textOr(name));
}

const char* CQEStrategy::getWlanInterfaceName() const {
    return *mInterfaceName ? mInterfaceName : textOr(mSrm.getWifiIfaceDefName());
}

int CQEStrategy::getCQETimerValue() {
    const int millis = propertyInteger(kPeriodProperty);
    HUX_LOGT("%s:%d persist.vendor.orv.cqetimer = %d", HUX_HERE, millis);
    return millis > 0 ? millis : kDefaultPeriodMillis;
}

int CQEStrategy::cqeTimerExpr1stCb(void* sampler) {
    cqeTimerExprCb(sampler);
    return OrvTimer::kDone;
}

int CQEStrategy::cqeTimerExprCb(void* sampler) {
    auto* self = callbackOwner<CQEStrategy>(sampler, kLogModule);
    return self ? self->doCQE() : OrvTimer::kDone;
}

int CQEStrategy::cqeDisabledExprCb(void* sampler) {
    if (auto* self = callbackOwner<CQEStrategy>(sampler, kLogModule)) self->cqeDisabledHandler();
    return OrvTimer::kDone;
}
