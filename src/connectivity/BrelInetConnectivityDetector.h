#pragma once

#include <netinet/in.h>

#include "OrvEvents.h"
#include "base/Export.h"
#include "base/ScopedTimer.h"
#include "base/Subscription.h"
#include "base/VirtualMonth.h"
#include "connectivity/IcdHistory.h"
#include "connectivity/IcdLoadControl.h"

enum BrelIcdOutcome_t : uint32_t {
    ICD_OUTCOME_SUCCESS = 0,
    ICD_OUTCOME_FAIL = 1,       // signing in to a portal may still cure it
    ICD_OUTCOME_BLACKLIST = 2,  // the host advises against the access point, or did not answer
};

enum BrelIcdRetCodeType_t : int32_t {
    ICD_RET_OK = 0,
    ICD_RET_ERROR = -1,
    ICD_RET_ALREADY_STARTED = -2,
};

using BrelIcdResultCb_t = void (*)(BrelIcdOutcome_t outcome, void* data);

// Finds out whether the current access point reaches the internet, one check at a time, by asking
// the host for an HTTP request. A check that history or load control makes needless succeeds
// without one. The ICD state machine owns the one detector.
class HUX_EXPORT BrelInetConnectivityDetector {
public:
    explicit BrelInetConnectivityDetector(OrvTimer* timer);
    ~BrelInetConnectivityDetector();

    // Null, which is logged, while there is none.
    static BrelInetConnectivityDetector* getInstance();

    // Until this has succeeded every check passes unasked.
    bool init();

    // Starts a check; `force` overrides history and load control. The callback runs at most once,
    // from the host's loop and with the detector idle again, so it may start the next check.
    BrelIcdRetCodeType_t icdEnable(bool force, BrelIcdResultCb_t callback, void* data);
    // Abandons the check without an outcome.
    void icdCancel();

    // Turns the current access point's newest result into a failure, in memory only. 0 or -1.
    int icdInsertFailRecord();

    // That of the latest request, or 0 when it was cancelled or timed out. It outlasts the answer,
    // because the server's parameters follow under the same id.
    uint32_t currentTransactionId() const { return mCurrentTransactionId; }
    // In network byte order; 0 when the Wi-Fi has none.
    in_addr_t wifiAddress() const { return mWifiAddress; }

    static void IcdEventHandler(SrmEvent event, const void* data, void* detector);
    static int StartIcdCb(void* detector);
    static int IcdTimeoutCb(void* detector);

    BrelIcdRetCodeType_t doIcdTransaction(const char* bssid);
    void handleIcdHttpResultEvent(const OrvSrmIcdHttpResultEventData& answer);
    void handleIcdResultEvent(const OrvSrmIcdResultEventData& parameters);
    void updateWifiAddr(OrvSrmNetworkStatusEventData status);

    void updateIcdHistory(const char* bssid, bool success);
    static bool isIcdLongTermHistoryGood(uint32_t bits, uint32_t count, uint8_t pastSize);

    void checkNextIcdReset(long now);
    void getVirtualMonthOffset();
    bool isVirtualMonthOffsetValid() const;

    void dump() const;

private:
    enum Status : uint32_t {
        IDLE = 0,
        STARTED = 0x1,
        PENDING = 0x2,  // waits for the BSSID
        FORCED = 0x4,
    };

    void start();
    bool needsRequest(const std::string& bssid, const BrelIcdMgrConfigType& config);
    void handleWlanStatus(const OrvSrmNetworkStatusEventData& status);
    void handleTimeout();
    void skipCheck();
    void becomeIdle();
    void report(BrelIcdOutcome_t outcome);

    static BrelInetConnectivityDetector* instancePtr;

    BrelIcdResultCb_t mCallback = nullptr;
    void* mCallbackData = nullptr;
    uint32_t mStatus = IDLE;
    uint32_t mCurrentTransactionId = 0;
    uint32_t mLastTransactionId = 0;
    uint8_t mMonthOffset = kMonthOffsetUnknown;
    in_addr_t mWifiAddress = 0;

    BrelIcdHistoryWriter mStore;
    IcdHistory mHistory{mStore};
    IcdLoadControl mLoadControl{mStore};

    ScopedTimer mStartTimer;
    ScopedTimer mTimeoutTimer;  // armed exactly while an answer is awaited
    Subscription<SrmEvent> mHostEvents;
};
