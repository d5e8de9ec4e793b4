#include "channel/CQEngine.h"

#include "base/Log.h"
#include "channel/CQEClientGeneric.h"
#include "channel/CQEClientOstrel.h"
#include "channel/CQEClientTarsk.h"
#include "channel/CQSampling.h"
#include "channel/Radio.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

}  // namespace

CQEngine::CQEngine(BrelByteCounter& byteCounter, const HuxConfigParameters& config, OrvSrm& srm,
                   const std::string& profile)
    : mByteCounter(byteCounter),
      mConfig(config),
      mPolicy(OrvPolicyConfig::getSharedInstance()),
      mSrm(srm),
      mProfile(profile) {}

CQEngine::~CQEngine() {
    if (mSampler) mSampler->Detach(this);
}

void CQEngine::Initialize(chipsetType_t chipset, OrvTimer& timer, CQEResultCb_t callback,
                          void* userData) {
    // A Pelgor sample is judged exactly as a Sulvo sample is.
    if (chipset == CHIPSET_PELGOR) chipset = CHIPSET_SULVO;
    mClient = makeEstimator(chipset, timer, callback, userData);
    HUX_LOG(mClient ? ORV_LOG_DEBUG : ORV_LOG_ERROR, "%s:%d,%s", HUX_HERE,
            chipsetChoiceText(chipset));
    if (!mClient) {
        HUX_LOGE("unable to create CQEclientStrategy, abort");
        return;
    }
    mClient->regSrmEvent();
}

std::unique_ptr<CQEClientStrategy> CQEngine::makeEstimator(chipsetType_t chipset, OrvTimer& timer,
                                                           CQEResultCb_t callback, void* userData) {
    switch (chipset) {
        case CHIPSET_GENERIC:
            return std::make_unique<CQEClientGeneric>(timer, callback, userData, mConfig, mSrm,
                                                      mProfile);
        case CHIPSET_OSTREL:
            return std::make_unique<CQEClientOstrel>(timer, callback, userData, mConfig, mSrm,
                                                     mProfile);
        case CHIPSET_TARSK:
            return std::make_unique<CQEClientTarsk>(timer, mByteCounter, callback, userData,
                                                    mConfig, mSrm, mProfile);
        case CHIPSET_SULVO:
            return std::make_unique<CQEClientSulvo>(timer, mByteCounter, callback, userData,
                                                    mConfig, mSrm, mProfile);
        default:
            return nullptr;
    }
}

void CQEngine::onAttached(CQSampling& sampler) {
    if (mSampler && mSampler != &sampler) mSampler->Detach(this);
    mSampler = &sampler;
    if (mClient) mClient->beginAttachment();
}

void CQEngine::registerLqeCb(LQEResultCb_t callback, void* userData) {
    if (mClient) mClient->registerLqeCb(callback, userData);
}

void CQEngine::onDataAvailable(void* payload) {
    if (!payload) {
        HUX_LOGE(" %s:%d, CQE Payload received from engine is NULL", HUX_HERE);
    } else if (mClient) {
        mClient->onDataAvailable(payload);
    }
}

void CQEngine::onCQEOutcome(const CQEngineOutcome& outcome) {
    if (mClient) mClient->onCQEOutcome(outcome);
}

void CQEngine::resetCqeResult() {
    if (mClient) mClient->resetCqeResult();
}

void CQEngine::resetCQEData() {
    HUX_TRACE();
    if (mClient) mClient->resetCQEData();
}

void CQEngine::setDefaultRat(orv_rat_type rat) {
    if (mClient) mClient->setDefaultRat(rat);
}

const BrelCQEConfigType& CQEngine::getConfig() const {
    return mConfig.cqe();
}
