#include "transport/TQSampling.h"

#include <sys/socket.h>

#include <algorithm>

#include "base/Callback.h"
#include "base/Log.h"
#include "base/Snapshot.h"
#include "base/Text.h"
#include "transport/ConnectTestRun.h"
#include "transport/TQEngine.h"
#include "transport/WifiSocketPoll.h"

namespace {

constexpr LogModule kLogModule = LogModule::kTransport;

// How the logs show a sampling timer that does not run.
constexpr int kNoSamplingTimer = -1;

}  // namespace

TQSampling* TQSampling::instancePtr = nullptr;

TQSampling::TQSampling(OrvTimer& timer, OrvCom& com, bool verbose)
    : mVerbose(verbose),
      mSrm(OrvSrm::getInstance()),
      mPoll(std::make_unique<WifiSocketPoll>(verbose)),
      mConnectTest(std::make_unique<ConnectTestRun>(
          timer, com,
          ConnectTestRun::Listener{connectTestEventCallback, connectTestTimerExprCb, this},
          verbose)),
      mSamplingTimer(timer) {
    if (instancePtr) {
        HUX_LOGW("Unexpected OrvTransportQualityEngine already initialized.");
    } else {
        instancePtr = this;
    }
    if (!mSrm) {
        HUX_LOGE("srm is null... aborting initialization of tqe");
        return;
    }
    init();
    if (mVerbose) HUX_LOGD("Transport Quality Engine Ctor");
}

TQSampling::~TQSampling() {
    if (instancePtr == this) instancePtr = nullptr;
    for (TQEngine* engine : mClients) engine->mSampler = nullptr;
    if (const auto unanswered = mConnectTest->finish()) mPendingReplies.push_back(*unanswered);
    sendAllPendingDnsResp(BREL_RET_ERROR);
    if (mVerbose) HUX_LOGD("Transport Quality Engine Xtor");
}

TQSampling* TQSampling::getInstance() {
    return instancePtr;
}

void TQSampling::init() {
    resetConnectTestHistory();
    if (!mSrm) return;
    // The link may have come up before we listened, and its loss must still release held replies.
    if (mSrm->getWwanInfo().status == NETWORK_CONNECTED) mWwanStatus = NETWORK_CONNECTED;
    mHostEvents.subscribe(*mSrm,
                          {SRM_WLAN_STATUS_CHANGE_EVENT, SRM_DEFAULT_NETWORK_CHANGE_EVENT,
                           SRM_WWAN_STATUS_CHANGE_EVENT},
                          srmEventHandler, this);
    if (mVerbose) HUX_LOGD("Transport Quality Engine initialized");
}

OrvRetType TQSampling::Attach(TQEngine* engine) {
    HUX_LOGT("%s:%d sampleTimeId=%d", HUX_HERE,
             mSamplingTimer.isArmed() ? mSamplingTimer.id() : kNoSamplingTimer);
    if (!engine) {
        HUX_LOGE("Got NULL pointer in TQE Detach");
        return ORV_RET_ERROR;
    }
    if (engine->mSampler != this) {
        if (engine->mSampler) engine->mSampler->Detach(engine, true);
        engine->mSampler = this;
        mClients.push_back(engine);
    }
    engine->mEnabled = true;
    if (!mSamplingTimer.isArmed()) tqeEnable();
    if (mVerbose) HUX_LOGD("TQEEngine::Attach agents size:%zu", mClients.size());
    return ORV_RET_OK;
}

OrvRetType TQSampling::Detach(TQEngine* engine, bool erase) {
    HUX_TRACE();
    if (std::ranges::find(mClients, engine) == mClients.end()) {
        HUX_LOGE("TQE Detach didn't find agent:%p!", engine);
        return ORV_RET_ERROR;
    }
    if (erase) {
        std::erase(mClients, engine);
        engine->mSampler = nullptr;
    } else {
        engine->mEnabled = false;
    }
    if (std::ranges::none_of(mClients, &TQEngine::isEnabled)) tqeDisable();
    return ORV_RET_OK;
}

OrvRetType TQSampling::tqeEnable() {
    HUX_TRACE();
    mSamplingTimer.startRepeating(kPeriod, samplingCB, this);
    // The Wi-Fi is in use again, so the move that these replies wait for is off.
    sendAllPendingDnsResp(BREL_RET_ERROR);
    return mSamplingTimer.isArmed() ? ORV_RET_OK : ORV_RET_ERROR;
}

void TQSampling::tqeDisable() {
    HUX_TRACE();
    mSamplingTimer.cancel();
}

void TQSampling::srmEventHandler(SrmEvent event, const void* data, void* sampler) {
    if (!sampler) {
        HUX_LOGE("TQE srmEventHdlr: cbdata is null:%p", sampler);
        return;
    }
    if (!eventData<void>(data, kLogModule)) return;
    auto& self = *static_cast<TQSampling*>(sampler);
    if (event == SRM_WLAN_STATUS_CHANGE_EVENT) {
        self.handleWlanStatusChange(*static_cast<const OrvSrmNetworkStatusEventData*>(data));
    } else if (event == SRM_WWAN_STATUS_CHANGE_EVENT) {
        self.handleWwanStatusChange(static_cast<const OrvSrmNetworkStatusEventData*>(data)->status);
    } else if (event == SRM_DEFAULT_NETWORK_CHANGE_EVENT) {
        self.handleDefRatChange(*static_cast<const orv_rat_type*>(data));
    }
}

void TQSampling::handleWlanStatusChange(const OrvSrmNetworkStatusEventData& wifi) {
    mPoll->followWifi(wifi);
}

void TQSampling::handleWwanStatusChange(OrvNetworkStatus status) {
    if (std::exchange(mWwanStatus, status) != status && status == NETWORK_DISCONNECTED) {
        sendAllPendingDnsResp(BREL_RET_ERROR);
    }
}

void TQSampling::handleDefRatChange(orv_rat_type rat) {
    if (std::exchange(mDefaultRat, rat) == ORV_RAT_WLAN && rat == ORV_RAT_WWAN) {
        sendAllPendingDnsResp(BREL_RET_OK);
    }
}

int TQSampling::samplingCB(void* sampler) {
    auto* self = callbackOwner<TQSampling>(sampler, kLogModule);
    if (!self) return OrvTimer::kDone;
    self->updateDBDResult();
    return self->mSamplingTimer.isArmed() ? OrvTimer::kRepeat : OrvTimer::kDone;
}

void TQSampling::updateDBDResult() {
    mPoll->dump(handleNlMsg, this);
    if (mVerbose) {
        HUX_LOGD("TQSampling::updateDBDResult isTqeDbdPerformed %s", boolText(mDbdPerformed));
    }
    if (std::exchange(mDbdPerformed, false)) notifyAgentTqSockDone();
}

void TQSampling::handleNlMsg(void* sampler, nlmsghdr* message, unsigned length) {
    auto* self = callbackOwner<TQSampling>(sampler, kLogModule);
    const WifiSocketPoll::Socket* socket = self ? self->mPoll->read(message, length) : nullptr;
    if (!socket) return;
    self->notifyAgentTqSockData(socket->source, socket->destination, socket->info);
    self->mDbdPerformed = true;
}

bool TQSampling::isValidTqeSocket(in_addr_t source, in_addr_t destination) const {
    return mPoll->isValidTqeSocket(source, destination);
}

void TQSampling::notifyAgentTqSockData(const BrelVeshSockAddrUnion& source,
                                       const BrelVeshSockAddrUnion& destination,
                                       const tcp_info& info) {
    // No snapshot: an engine calls nobody until the poll is done.
    for (TQEngine* engine : mClients) {
        if (engine->isEnabled()) engine->onTqSockDataAvailable(source, destination, &info);
    }
}

void TQSampling::notifyAgentTqSockDone() {
    forEachRemaining(mClients, [](TQEngine* engine) {
        if (engine->isEnabled()) engine->onTqSockDone();
    });
}

int TQSampling::detectBrokenBackhaul(int fd) {
    if (!std::ranges::all_of(mClients, &TQEngine::isBbdDisabled)) return doConnectTest(fd);
    if (mVerbose) HUX_LOGD("There is no client or all client has disabled BBD.");
    return BREL_RET_ERROR;
}

int TQSampling::doConnectTest(int fd) {
    return mConnectTest->start(fd);
}

void TQSampling::resetConnectTestHistory() {
    mConnectTest->forgetLastStart();
}

void TQSampling::connectTestEventCallback(int fd, void* sampler) {
    if (auto* self = callbackOwner<TQSampling>(sampler, kLogModule)) {
        self->updateConnTestResult(fd, ConnectTestRun::readOutcome(fd));
    }
}

int TQSampling::connectTestTimerExprCb(void* sampler) {
    if (auto* self = callbackOwner<TQSampling>(sampler, kLogModule)) {
        self->connectTestTimerHandler();
    }
    return OrvTimer::kDone;
}

void TQSampling::connectTestTimerHandler() {
    HUX_LOGT("%s:%d Connect Test Timer expired.Failing BBD", HUX_HERE);
    endConnectTest(false);
}

void TQSampling::updateConnTestResult(int /*eventFd*/, bool pass) {
    endConnectTest(pass);
}

void TQSampling::endConnectTest(bool pass) {
    if (const auto replyFd = mConnectTest->finish()) handleConnectTestResult(*replyFd, pass);
}

void TQSampling::handleConnectTestResult(int fd, bool pass) {
    HUX_LOGT("%s:%d DBQE BBD Connect Test result: %s ", HUX_HERE, pass ? "PASS" : "FAIL");
    if (pass) {
        HUX_LOGD("BBD determines backhaul as good.");
        sendDnsIpcRsp(fd, BREL_RET_OK);
    } else if (!mPendingReplies.empty()) {
        HUX_LOGD("TQE fail already fired.Wait for default route to be WWAN");
        mPendingReplies.push_back(fd);
    } else {
        // Held first, because the host may make the move from inside the verdict.
        mPendingReplies.push_back(fd);
        if (!notifyAgentBBDResultBad()) sendAllPendingDnsResp(BREL_RET_ERROR);
    }
}

bool TQSampling::notifyAgentBBDResultBad() {
    bool wait = false;
    forEachRemaining(mClients, [&](TQEngine* engine) {
        if (engine->isBbdDisabled() || !engine->onBBDResultBad() || wait) return;
        wait = true;
        if (mVerbose) HUX_LOGD("notifyAgentBBDResult need to wait WWAN to be default");
    });
    return wait;
}

void TQSampling::sendAllPendingDnsResp(BrelVeshRetCodeType_e result) {
    HUX_LOGT("sendAllPendingDnsResp ret:%d waitfor_wwandef: %s,waitlist:%zu", result,
             boolText(!mPendingReplies.empty()), mPendingReplies.size());
    for (const int fd : std::exchange(mPendingReplies, {})) sendDnsIpcRsp(fd, result);
}

void TQSampling::sendDnsIpcRsp(int fd, BrelVeshRetCodeType_e result) const {
    if (mVerbose) HUX_LOGD("TQEEngine::sendDnsIpcRsp fd=%d, retCode=%d", fd, result);
    OrvIpcRspMsg_s reply{.result = result};
    sendIpcRsp(fd, reply);
}

void TQSampling::sendIpcRsp(int fd, OrvIpcRspMsg_s& reply) {
    iovec bytes{&reply, sizeof reply};
    const msghdr message{.msg_iov = &bytes, .msg_iovlen = 1};
    // The asker may have gone, and SIGPIPE would end the host.
    const ssize_t sent = TEMP_FAILURE_RETRY(sendmsg(fd, &message, MSG_NOSIGNAL));
    if (sent != sizeof reply) {
        HUX_LOGW("Unable to send selection/synchronization response:%zd (%s) %p", sent,
                 errnoText().c_str(), &message);
    }
}
