#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "OrvSrm.h"
#include "base/Export.h"
#include "base/Subscription.h"
#include "channel/CQEngineOutcome.h"
#include "channel/MacHysteresis.h"
#include "policy/BrelModulesConfigType.h"

class HuxConfigParameters;
class OrvPolicyConfig;

// The base of the chipsets' estimators: the RSSI average and its verdict, the fresh start after
// roaming, and the rule for what the consumer hears. A CQEngine owns one.
class HUX_EXPORT CQEClientStrategy {
public:
    CQEClientStrategy(const CQEClientStrategy&) = delete;
    CQEClientStrategy& operator=(const CQEClientStrategy&) = delete;
    virtual ~CQEClientStrategy();

    // Copies the chipset's sample, and runs.
    virtual void onDataAvailable(void* payload) = 0;
    virtual void resetCQEData();
    // Judges the stored sample. The consumer's callback may destroy the estimator meanwhile.
    virtual void run() = 0;

    void regSrmEvent();
    static void srmEventHandler(SrmEvent event, const void* data, void* estimator);
    static int macHysteresisTimerExprCb(void* estimator);

    // Another band or access point starts the estimate afresh.
    void setFreqBand(OrvFreqBand band);
    OrvFreqBand getFreqBand() const;
    void setNewBssid(const char* bssid);

    void setDefaultRat(orv_rat_type rat);
    void setBTRSSIDropThreshold(int dbm);
    int getRSSIAddThreshold() const;
    int getRSSIDropThreshold() const;

    // Fails, and leaves `avg` alone, when the averaging interval is 0.
    OrvRetType computeAvgRSSI(int currentRssi, float previousAvg, float& avg) const;

    void registerLqeCb(LQEResultCb_t callback, void* userData);
    void onCQEOutcome(const CQEngineOutcome& outcome) const;
    void resetCqeResult();
    // An outcome that is being reported right now no longer counts as heard.
    void beginAttachment() { mAttachment = std::make_shared<std::monostate>(); }

    static BaseCqeResultCauseCode_t evalAdditionalReasons(const CQEngineOutcome& outcome);
    // Whether `avg` lies between the thresholds, with no verdict in `last` that could stay.
    static bool isInconclusiveEnforced(const CQEngineOutcome& last, float avg, int add, int drop);

protected:
    enum class RssiVerdict { kGood, kBad, kInconclusive, kUnchanged };

    static const bool kVerbose;

    CQEClientStrategy(OrvTimer& timer, CQEResultCb_t callback, void* userData,
                      const HuxConfigParameters& config, OrvSrm& srm, const std::string& profile);

    // Returns the new average, if there is one.
    std::optional<float> addRssiSample(int rssi);
    RssiVerdict judgeRssi(float avg, const CQEngineOutcome& last) const;
    // The outcome of an estimator that judges the MAC layer too.
    CQEngineOutcome conclude(RssiVerdict rssi, bool macGood, const CQEngineOutcome& last);

    // Tells the consumer of a changed outcome. Returns false when the callback has destroyed the
    // estimator or attached it anew; the caller must then leave it alone.
    bool report(CQEngineOutcome outcome);

    void traceRun(const char* function, int line) const;
    void logRssiTooLow() const;
    void logTarskThresholds() const;
    static void logUnchanged(const char* lead, const CQEngineOutcome& last);

    const BrelCQEConfigType& mConfig;
    OrvSrm& mSrm;
    const bool mIsInternetProfile;
    LQEResultCb_t mLqeCallback = nullptr;
    void* mLqeUserData = nullptr;

    CQEngineOutcome mLastOutcome;
    MacHysteresis mHysteresis;
    std::optional<float> mAvgRssi;
    float mPreviousAvgRssi = 0;  // for log lines
    // No MAC sample is there yet to subtract from the next.
    bool mFirstMacSample = true;
    // No MAC delta has gone into the averages yet.
    bool mIsCQEEvalFirstTime = true;

private:
    void readAssociation();
    void restart();

    const CQEResultCb_t mResultCallback;
    void* const mResultUserData;
    const std::string mProfile;
    const std::shared_ptr<OrvPolicyConfig> mPolicy;
    orv_rat_type mDefaultRat = ORV_RAT_UNCLAIMED;
    OrvFreqBand mFreqBand = BAND_2_4_GHZ;
    std::string mBssid;
    int mBtRssiDropThreshold;
    // Watched across a callback, to learn whether this attachment has outlived it.
    std::shared_ptr<std::monostate> mAttachment = std::make_shared<std::monostate>();
    Subscription<SrmEvent> mRoamingEvents;
};
