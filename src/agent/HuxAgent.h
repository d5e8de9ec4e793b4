#pragma once

#include <memory>
#include <string>

#include "OrvSrm.h"
#include "agent/DeferredDeleter.h"
#include "agent/IHuxAgent.h"
#include "base/Subscription.h"
#include "profile/HuxConfigParameters.h"
#include "verdict/HuxGenericController.h"

class AgentSupervisor;

// The verdicts for one client profile. It follows the host's Wi-Fi events, keeps a controller while
// the Wi-Fi is connected, and tells the host's observer and log buffer of each verdict.
//
// The host may do anything from inside a report. Whatever it then ends, a controller or the agent
// itself, is silenced at once and deleted later.
class HUX_EXPORT HuxAgent : public IHuxAgent {
public:
    // Registers nothing. `logBuffer` may be null.
    HuxAgent(std::string profile, OrvTimer& timer, OrvCom& com, CQSampling& cqSampling,
             TQSampling& tqSampling, BQSampling& bqSampling, BrelByteCounter& byteCounter,
             OrvSrm& srm, const _CQEClientOverridesArray& overrides, const std::string& region,
             LocalLogBuffer* logBuffer);
    ~HuxAgent() override;

    void attach(HuxObserver* observer) override;
    void startController() override;
    void notify(HuxResult& result) override;
    bool registerCallbacks() override;

    static void srmEventHandler(SrmEvent event, const void* data, void* agent);
    static void handleClientStateMachineResult(HuxResult result, void* agent);

    // Each does nothing when it has been done already.
    void createHuxGenericController();
    void destroyHuxGenericController();

protected:
    // Makes the last reports. After it the host hears nothing more of this agent. A class that
    // overrides onShutDown calls it from its own destructor.
    void shutDown();
    bool isShutDown() const { return mShutDown; }
    // A derived class's share of shutDown, for an agent that was initialised.
    virtual void onShutDown() {}

    // Parses the profile and applies it. A failure is logged under `module`.
    bool loadProfile(LogModule module);
    void handleWlanStatus(const OrvSrmNetworkStatusEventData& wlan);
    // For a connection that is older than the agent, whose status event it has missed.
    void catchUpWithSsid(const _Wlan& wlan);
    // The event's record if it is about the Wi-Fi, else null.
    static const OrvSrmLinkQualityEventData* wlanLinkEvent(const void* data, LogModule module);
    static const char* connectionText(OrvNetworkStatus status);

    const std::string mProfile;
    OrvTimer& mTimer;
    OrvSrm& mSrm;
    HuxConfigParameters mParameters;
    std::string mSsid;  // the last that was connected
    bool mInitialized = false;
    Subscription<SrmEvent> mHostEvents;
    std::unique_ptr<HuxGenericController> mController;

private:
    friend class AgentSupervisor;

    void onSamplersGone();
    void useSsid(const std::string& ssid);
    void report(HuxResult result);
    std::string resultLine(const HuxResult& result) const;

    OrvCom& mCom;
    CQSampling& mCqSampling;
    TQSampling& mTqSampling;
    BQSampling& mBqSampling;
    BrelByteCounter& mByteCounter;
    const _CQEClientOverridesArray mOverrides;
    const std::string mRegion;
    LocalLogBuffer* mLogBuffer;
    HuxObserver* mObserver = nullptr;
    AgentSupervisor* mSupervisor = nullptr;
    bool mSamplersGone = false;
    bool mShutDown = false;
    DeferredDeleter<HuxGenericController> mEndedControllers;
};
