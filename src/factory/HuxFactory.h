#pragma once

#include <memory>
#include <string>

#include "OrvRecords.h"
#include "agent/IHuxAgent.h"
#include "base/BrelVeshSockAddrUnion.h"
#include "base/Export.h"

class AgentSupervisor;
class BQSampling;
class BrelByteCounter;
class BrelInterfaceSelection;
class BrelNetlinkSocket;
class BrelSocketManager;
class CQSampling;
class LinkQualityEstimator;
class LocalLogBuffer;
class OrvCom;
class OrvPolicyConfig;
class OrvTimer;
class TQSampling;

// The host's way into the library, and the owner of everything that agents share. The host calls it
// on one thread, through the virtual table, and so relies on the order of the operations.
//
// The host may delete it, though not from inside a call that the library is making. Agents that
// outlive it give no further verdicts, and remain the host's to destroy.
class HUX_EXPORT HuxFactory {
public:
    // Creates the factory when there is none.
    static HuxFactory* getInstance();

    HuxFactory(const HuxFactory&) = delete;
    HuxFactory& operator=(const HuxFactory&) = delete;
    virtual ~HuxFactory();

    // Null before createHux has completed, or when the profile cannot be read.
    virtual IHuxAgent* createHuxAgent(std::string profile, OrvTimer& timer, OrvCom& com);
    virtual IHuxAgent* createHuxAgent(std::string profile, OrvTimer& timer, OrvCom& com,
                                      const _CQEClientOverridesArray& overrides,
                                      const std::string& region);
    // May be called at any moment, also from an observer or a message handler. The agent's last
    // reports are made before this returns.
    virtual int destroyHuxAgent(IHuxAgent* agent);

    // Builds the shared objects. Call it again if the host had no OrvSrm yet.
    virtual void createHux(OrvCom& com, OrvTimer& timer, LocalLogBuffer* logBuffer, bool unused);
    virtual BQSampling* getBitrateEstimator();
    virtual BrelNetlinkSocket* getNetlinkSocket();

    virtual bool isBbdDisabled();
    // Returns a BrelVeshRetCodeType_e, which says whether a reply will follow on `fd`.
    virtual int detectBrokenBackhaul(OrvIpcReqMsg_s& request, int fd);

    // Socket selection.
    virtual bool isDefaultSelectorStateWlanGood();
    // Takes over `fd`, and returns a BrelVeshRetCodeType_e.
    virtual int Select(int fd, BrelVeshSockAddrUnion& local, BrelVeshSockAddrUnion& dest, int comfd,
                       int app_fd, int uid, int pid);
    virtual int verifySockExists(int uid, int pid, int app_fd, int rfd);
    virtual void updateAppSockFd(int uid, int pid, int app_fd, int rfd);
    virtual void handleHangup(int comfd);
    virtual void handleClose(int uid, int pid, int comfd, int client_fd_val);

    // The multi-link estimator, which does not depend on createHux.
    virtual bool createTolvAgent(OrvCom& com, OrvTimer& timer, LocalLogBuffer* logBuffer);
    virtual bool destroyTolvAgent();
    virtual void startLinkQualityEstimator(_Wlan& wlan, _TolvRatInfo& secondary);
    virtual void stopLinkQualityEstimator();
    virtual void updateTolvLinkProperties(_Wlan& wlan, _TolvRatInfo& secondary);

    // What a host needs to make a HuxDefaultController. Null before createHux has completed, and
    // the first also below feature level 3.
    virtual BrelInterfaceSelection* getInterfaceSelection() const;
    virtual CQSampling* getChannelSampler() const;
    virtual TQSampling* getTransportSampler() const;
    virtual BrelByteCounter* getByteCounter() const;

private:
    HuxFactory();

    void createFoundation(OrvCom& com, OrvTimer& timer);
    void createSelection(OrvCom& com, OrvTimer& timer);
    BrelSocketManager* requireSocketManager() const;

    static HuxFactory* instPtr;

    bool mCreated = false;
    LocalLogBuffer* mLogBuffer = nullptr;

    // Each may use those above it, and so is destroyed before them.
    std::unique_ptr<BrelNetlinkSocket> mNetlinkSocket;
    std::shared_ptr<OrvPolicyConfig> mPolicy;
    std::unique_ptr<BQSampling> mBqSampling;
    std::unique_ptr<BrelByteCounter> mByteCounter;
    std::unique_ptr<CQSampling> mCqSampling;
    std::unique_ptr<TQSampling> mTqSampling;
    std::unique_ptr<BrelInterfaceSelection> mSelection;
    std::unique_ptr<LinkQualityEstimator> mLinkQualityEstimator;
    std::unique_ptr<AgentSupervisor> mAgents;
};

// The library's entry point, for dlsym. The same as HuxFactory::getInstance.
extern "C" HUX_EXPORT HuxFactory* init();
