#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OrvEvents.h"
#include "base/BrelByteCounter.h"
#include "base/Export.h"
#include "base/Subscription.h"
#include "bitrate/BQEngine.h"
#include "bitrate/BitrateClients.h"
#include "bitrate/BitrateKnowledge.h"
#include "bitrate/BitrateStateMachine.h"
#include "bitrate/BitrateStatus.h"
#include "bitrate/BitrateTimers.h"
#include "bitrate/BrelBQEActiveProbe.h"
#include "bitrate/ByteSampler.h"
#include "bitrate/DownloadModel.h"
#include "bitrate/PassiveSettings.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"

enum BqeStartResult : int {
    BQE_START_OK = 0,
    BQE_START_CONFIG_ERROR = -1,  // nothing can be measured, so a forced pass follows
    BQE_START_JOINED = -3,
    BQE_START_DISABLED = -4,  // no result follows
};

// Finds out whether the access point's backhaul is as fast as each client needs. One estimation
// serves them all, with the cheapest evidence first: history, the connectivity check (ICD), the
// user's own traffic and the crowd's figures, and at last a download.
//
// A client that has started or joined gets exactly one result, from the host's loop, unless it
// leaves first or the host disables the estimator. When the device roams, the estimation begins
// again for those who still wait. The factory owns the one instance.
class HUX_EXPORT BQSampling {
public:
    using StatusChangeEventEnum_e = BitrateStateMachine::StatusChangeEventEnum_e;

    explicit BQSampling(OrvTimer& timer);
    BQSampling(const BQSampling&) = delete;
    BQSampling& operator=(const BQSampling&) = delete;

    // The host calls these by slot.
    virtual ~BQSampling();
    virtual bool init();
    virtual void InitializeLinks(BrelNetlinkSocket* socket);
    // Drops every client without a result, and stops the estimation and ICD.
    virtual void disableBQE();
    virtual void pushBqeThreshold(unsigned bps);
    virtual int getBPSEstimate(int, unsigned*, unsigned*, unsigned*);
    virtual void PerformBitrateCleanUpCb();

    // Returns a BqeStartResult. ICD is asked for a check unless `resetIcd` is 0.
    int startBPSMeasurementWithActiveProbe(BQEngine* client, const HuxConfigParameters& params,
                                           unsigned resetIcd);
    int stopBPSMeasurement(int);
    bool attach(BQEngine* client);
    // The last client to leave stops the estimation and ICD.
    bool detach(BQEngine* client);
    // As detach, but also for a client that already has its result and may have left ICD running.
    void withdraw(BQEngine* client);
    void handleCqeStateChange();
    // Of all the clients together.
    BaseCqeStateEnum_e getCqeState() const;

    // Expires with this object.
    std::weak_ptr<BQSampling> weakReference() const { return mSelf; }

    static int subratTimerExpCB(void* sampling);

    // Rates are in bytes per second.
    void insertBitrateSample(uint32_t rate);
    void calculateBpsAverage(uint32_t& rate) const;
    void refreshParamsFromConfig();
    void computeDownloadParams(BrelBqeDownloadParams& params) const;
    static void applyGranularity(BrelBqeDownloadParams& params);
    void storeIcdResultData(const OrvSrmIcdResultEventData& figures);

    void dump() const;

private:
    using Role = BitrateTimers::Role;
    using Delay = ScopedTimer::Delay;

    static constexpr const char* kNoSrm = "srm cannot be NULL";

    static void UpdateSubratCB(SrmEvent event, const void* data, void* sampling);
    BqeStartResult refuseDisabled(BQEngine* client, bool resetIcd);
    void onClientLeft();

    // BQSamplingSteps.cpp
    BqeStartResult beginEstimation();
    BqeStartResult refuseConfiguration(const char* error);
    static int PassUnmeasuredCb(void* sampling);
    static int runStep(void* sampling, void (BQSampling::*step)(), const char* whenNoSrm = kNoSrm);
    void schedule(Role role, OrvTimer::Callback step, Delay delay = {});
    static Delay answerTimeout();
    void listen(Subscription<SrmEvent>& subscription, SrmEvent event,
                Subscription<SrmEvent>::Callback handler);
    static bool isWellFormed(SrmEvent expected, SrmEvent event, const void* data, void* sampling);
    // The record of an event, if the event is the one expected and nothing is missing.
    template <typename Data>
    static const Data* checkedData(SrmEvent expected, SrmEvent event, const void* data,
                                   void* sampling) {
        return isWellFormed(expected, event, data, sampling) ? static_cast<const Data*>(data)
                                                             : nullptr;
    }
    bool isRunning() const;
    bool isBusy() const;
    bool isPastHistory() const;
    bool mayContinue(const char* whenNoSrm = kNoSrm);
    bool followAccessPoint();
    bool waitForBssid(OrvTimer::Callback step);
    void resumeIfWaitingForBssid();
    static void WlanStatusChangeEventHandler(SrmEvent event, const void* data, void* sampling);
    void forceResultAndCleanup(BqeResult_t result);
    static int ForcePutOffResultCb(void* self) {
        return runStep(self, &BQSampling::forcePutOffResult);
    }
    void forcePutOffResult() { forceResultAndCleanup(mPutOffResult); }
    void performCleanUp();
    void stopEstimation();
    void abandonDownload();
    void PerformClientCleanUpCb();
    void resetBQSampling();
    void HandleStatusChange(StatusChangeEventEnum_e event, const std::string& reason = "");
    std::string showCurrentState() const;

    // BQSamplingChecks.cpp
    static int StartBqeCB(void* sampling);
    void runFirstChecks();
    static int PerformCrowdSourcingCb(void* sampling);
    void askCrowd();
    static int PostPassiveBqeFailureCb(void* sampling);
    void runLastChecks();
    // These five return whether they have left no client.
    bool PerformHistoryAnalysis();
    bool performShortTermHistoryAnalysis(const std::string& bssid);
    bool performLongTermHistoryAnalysis(bool checkGood, const std::string& bssid);
    bool analyzeBadHistory();
    bool analyzeCrowdInfo(bool secondAttempt);
    BrelDefaultInterfaceSelectorIcdStateEnum_e icdState() const;
    void requestIcd(bool reset);
    static void IcdOutcomeCb(bool passed, void* sampling);
    void handleIcdOutcome(bool passed);
    void awaitIcdParams();
    static void IcdParamHandler(SrmEvent event, const void* data, void* sampling);
    void handleIcdParams(const OrvSrmIcdResultEventData& figures);
    static int IcdParamsTimeoutCb(void* sampling);
    void giveUpIcdParams();

    // BQSamplingPoll.cpp
    void startPassivePhase();
    void leavePassivePhase();
    static int StartBpsSamplingCb(void* sampling);
    void startSampling();
    static int BqeTimerExpiredCb(void* sampling);
    int poll();
    std::optional<uint32_t> readByteCountOrFail();
    bool hasSampledEnough() const;
    void scheduleEvaluation();
    static int BqeEvaluationCb(void* sampling);
    void evaluate();
    void evaluatePassive();

    // BQSamplingDownload.cpp
    void scheduleActivePhase();
    static int StartActiveBqeCb(void* sampling);
    void startDownload();
    static void JrttResponseEventHandler(SrmEvent event, const void* data, void* sampling);
    void handleJrttResponse(const OrvSrmJrttResultEventData& response);
    static int BqeJrttTimeoutCb(void* sampling);
    void giveUpDownload();
    void evaluateActive();
    bool waitForCqe();
    void handleCqeOutcome();
    void postFindings();
    static int ReportBpsAverageCb(void* sampling);
    void reportDownload();

    OrvTimer& mTimer;
    BrelByteCounter mByteCounter;
    BitrateKnowledge mKnowledge;
    BrelBQEActiveProbe mProbe;
    std::unique_ptr<BrelDefaultInterfaceSelectorIcdState> mIcd;  // made by init
    std::string mBssid;             // what the latest estimation and ICD's state are about
    uint32_t mPushedThreshold = 0;  // bytes per second
    Subscription<SrmEvent> mSubratEvent;

    // The estimation.
    BitrateClients mClients;
    BitrateStateMachine mMachine;
    PassiveSettings mSettings;
    ByteSampler mSampler;
    DownloadModel mDownload;
    BitrateStatus mStatus;
    OrvTimer::Callback mStepWaitingForBssid = nullptr;
    uint32_t mActiveResultBps = 0;
    BqeResult_t mPutOffResult = RESULT_FORCE_STOPPED_AND_FAILED;
    bool mPostPending = false;
    // Tells a step that the host has ended the estimation from inside the message just sent.
    uint64_t mEstimationsEnded = 0;
    BitrateTimers mTimers{mTimer};
    Subscription<SrmEvent> mWlanEvent;
    Subscription<SrmEvent> mIcdParamsEvent;
    Subscription<SrmEvent> mJrttEvent;

    const std::shared_ptr<BQSampling> mSelf{this, [](BQSampling*) {}};  // owns nothing
};
