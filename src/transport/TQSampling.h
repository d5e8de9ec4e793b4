#pragma once

#include <linux/netlink.h>
#include <netinet/in.h>

#include <chrono>
#include <memory>
#include <vector>

#include "OrvCom.h"
#include "OrvSrm.h"
#include "OrvTimer.h"
#include "base/Export.h"
#include "base/ScopedTimer.h"
#include "base/Subscription.h"

class ConnectTestRun;
class TQEngine;
class WifiSocketPoll;
struct tcp_info;
union BrelVeshSockAddrUnion;

// The one sampler of transport quality, owned by the factory. While any engine is enabled it polls
// the kernel's TCP sockets and feeds the engines those that cross the Wi-Fi's backhaul. It also
// answers the host's question whether that backhaul works at all.
class HUX_EXPORT TQSampling {
public:
    static constexpr std::chrono::seconds kPeriod{2};

    static TQSampling* instancePtr;
    static TQSampling* getInstance();

    TQSampling(OrvTimer& timer, OrvCom& com, bool verbose);
    TQSampling(const TQSampling&) = delete;
    TQSampling& operator=(const TQSampling&) = delete;
    // Answers the requests that are still open with BREL_RET_ERROR.
    ~TQSampling();

    // No socket counts until the host's next report that the Wi-Fi is connected.
    void init();

    // Both may be called from any engine's callback. An engine that is detached without `erase` is
    // fed no more, but still hears of a broken backhaul.
    OrvRetType Attach(TQEngine* engine);
    OrvRetType Detach(TQEngine* engine, bool erase);

    OrvRetType tqeEnable();
    void tqeDisable();
    // One poll.
    void updateDBDResult();
    // Whether a socket between these addresses, in network byte order, crosses the Wi-Fi's
    // backhaul.
    bool isValidTqeSocket(in_addr_t source, in_addr_t destination) const;

    // Both return BREL_RET_PENDING when exactly one reply will be written to `fd`, which stays the
    // host's; otherwise BREL_RET_SKIPPED or BREL_RET_ERROR. The first tests only if an engine wants
    // to hear of a broken backhaul.
    int detectBrokenBackhaul(int fd);
    int doConnectTest(int fd);
    // Lets the next request test again, however recent the last test was.
    void resetConnectTestHistory();

    // Ends the running test, if there is one, and closes its eventfd.
    void updateConnTestResult(int eventFd, bool pass);
    void connectTestTimerHandler();
    // A failure that moves traffic to cellular is answered only once it has moved, or cannot.
    void handleConnectTestResult(int fd, bool pass);
    bool notifyAgentBBDResultBad();
    void sendAllPendingDnsResp(BrelVeshRetCodeType_e result);
    void sendDnsIpcRsp(int fd, BrelVeshRetCodeType_e result) const;
    static void sendIpcRsp(int fd, OrvIpcRspMsg_s& reply);

    static void srmEventHandler(SrmEvent event, const void* data, void* sampler);
    static int samplingCB(void* sampler);
    static void handleNlMsg(void* sampler, nlmsghdr* message, unsigned length);
    static void connectTestEventCallback(int fd, void* sampler);
    static int connectTestTimerExprCb(void* sampler);

private:
    void handleWlanStatusChange(const OrvSrmNetworkStatusEventData& wifi);
    void handleWwanStatusChange(OrvNetworkStatus status);
    void handleDefRatChange(orv_rat_type rat);
    void notifyAgentTqSockData(const BrelVeshSockAddrUnion& source,
                               const BrelVeshSockAddrUnion& destination, const tcp_info& info);
    void notifyAgentTqSockDone();
    void endConnectTest(bool pass);

    const bool mVerbose;
    OrvSrm* const mSrm;
    std::vector<TQEngine*> mClients;  // in the order of attachment
    const std::unique_ptr<WifiSocketPoll> mPoll;
    bool mDbdPerformed = false;  // this poll has found a socket that counts

    const std::unique_ptr<ConnectTestRun> mConnectTest;
    std::vector<int> mPendingReplies;  // while any is held, we wait for the move to cellular
    OrvNetworkStatus mWwanStatus = NETWORK_DISCONNECTED;
    orv_rat_type mDefaultRat = ORV_RAT_WLAN;

    ScopedTimer mSamplingTimer;
    Subscription<SrmEvent> mHostEvents;
};
