/*
 * Builds the library's shared objects in order of dependence, hands out agents that use them, and
 * passes the host's calls on to the object concerned. createHux() must have completed before
 * createHuxAgent() can succeed, because agents take references to the samplers and the byte
 * counter. Socket calls go to the interface selection, which exists only if the selection feature
 * was on; without it they do nothing or give a fixed answer. The multi-link estimator is created
 * and destroyed separately from the rest.
 */
#include "factory/HuxFactory.h"

#include "agent/AgentSupervisor.h"
#include "agent/HuxInetAgent.h"
#include "base/BrelByteCounter.h"
#include "base/BrelUtils.h"
#include "base/Log.h"
#include "base/Netlink.h"
#include "base/ProfileNames.h"
#include "base/Text.h"
#include "base/UniqueFd.h"
#include "bitrate/BQSampling.h"
#include "channel/CQSampling.h"
#include "multilink/LinkQualityEstimator.h"
#include "policy/OrvPolicyConfig.h"
#include "selection/BrelInterfaceSelection.h"
#include "transport/TQSampling.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

constexpr const char* kDefaultRegion = "ROW";

bool isSelectionFeatureOn() {
    return propertyInteger(kFeatureProperty) == kFeatureSelection;
}

// The selecting agent needs both the internet profile and the feature; any other combination gets
// the plain one. Both classes are constructed from the same arguments, so a new one must suit
// both.
template <typename... Arguments>
std::unique_ptr<HuxAgent> makeAgent(const std::string& profile, Arguments&... arguments) {
    if (profile == kInternetProfile && isSelectionFeatureOn()) {
        return std::make_unique<HuxInetAgent>(profile, arguments...);
    }
    return std::make_unique<HuxAgent>(profile, arguments...);
}

}  // namespace

HuxFactory* HuxFactory::instPtr = nullptr;

HuxFactory* init() {
    return HuxFactory::getInstance();
}

HuxFactory* HuxFactory::getInstance() {
    if (!instPtr) instPtr = new HuxFactory;
    return instPtr;
}

HuxFactory::HuxFactory() : mAgents(std::make_unique<AgentSupervisor>()) {}

HuxFactory::~HuxFactory() {
    // Lets the next getInstance() create a new factory instead of returning a dangling pointer.
    instPtr = nullptr;
}

void HuxFactory::createHux(OrvCom& com, OrvTimer& timer, LocalLogBuffer* logBuffer,
                           bool /*unused*/) {
    // mCreated is set at the very end, so a call that stopped for want of an OrvSrm can be
    // repeated, while one after success changes nothing, not even the log buffer.
    if (mCreated) return;
    mLogBuffer = logBuffer;
    createFoundation(com, timer);

    OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGE("SRM is NULL.");
        return;
    }
    // Comes before the channel sampler and the selection, which are both given a reference to it.
    mByteCounter = std::make_unique<BrelByteCounter>();
    mByteCounter->InitializeLinks(mNetlinkSocket.get());
    mCqSampling = std::make_unique<CQSampling>(*srm, isVerboseLogging(), *mByteCounter);
    mTqSampling = std::make_unique<TQSampling>(timer, com, isVerboseLogging());
    if (isSelectionFeatureOn()) createSelection(com, timer);
    mAgents->followScreen(*srm);
    mCreated = true;
}

// What can be built without an OrvSrm.
void HuxFactory::createFoundation(OrvCom& com, OrvTimer& timer) {
    // An earlier attempt's objects hear no events. They go first, since some are the one instance.
    mBqSampling.reset();
    mPolicy.reset();
    mNetlinkSocket =
        std::make_unique<BrelNetlinkSocket>(NETLINK_ROUTE, kRouteGroups, isVerboseLogging());

    // Before any agent, so that it has taken in each access point by the time they hear of it.
    mPolicy = OrvPolicyConfig::getSharedInstance();
    // Without a policy the build goes on: isBbdDisabled() then answers true, and the selection is
    // handed a null pointer.
    if (mPolicy) {
        mPolicy->initialize(&com);
    } else {
        HUX_LOGE("cannot get OrvPolicyConfig instance.");
    }

    mBqSampling = std::make_unique<BQSampling>(timer);
    mBqSampling->init();
    mBqSampling->InitializeLinks(mNetlinkSocket.get());
}

// Dereferences the byte counter, the netlink socket and all three samplers, so createHux() calls
// it once they exist.
void HuxFactory::createSelection(OrvCom& com, OrvTimer& timer) {
    mSelection = std::make_unique<BrelInterfaceSelection>(com, timer, *mByteCounter, mPolicy);
    mSelection->InitializeLinks(mPolicy, com, *mBqSampling, *mNetlinkSocket, *mCqSampling,
                                *mTqSampling);
}

IHuxAgent* HuxFactory::createHuxAgent(std::string profile, OrvTimer& timer, OrvCom& com) {
    return createHuxAgent(std::move(profile), timer, com, {}, kDefaultRegion);
}

IHuxAgent* HuxFactory::createHuxAgent(std::string profile, OrvTimer& timer, OrvCom& com,
                                      const _CQEClientOverridesArray& overrides,
                                      const std::string& region) {
    HUX_LOGI("creating HuxAgent for profile %s", profile.c_str());
    OrvSrm* srm = OrvSrm::getInstance();
    // mCreated vouches for the samplers and the byte counter, which are dereferenced below without
    // further checks.
    if (!srm || !mCreated) {
        HUX_LOGE(" huxfactory has not been initialized.");
        return nullptr;
    }
    auto agent = makeAgent(profile, timer, com, *mCqSampling, *mTqSampling, *mBqSampling,
                           *mByteCounter, *srm, overrides, region, mLogBuffer);
    mAgents->adopt(*agent);
    // Until release() the unique_ptr owns the agent, so a failed registration destroys it on
    // return. On success the host owns it and gives it back through destroyHuxAgent().
    if (!agent->registerCallbacks()) {
        HUX_LOGE("Failed to initialize HuxInetAgent");
        return nullptr;
    }
    return agent.release();
}

int HuxFactory::destroyHuxAgent(IHuxAgent* agent) {
    HUX_LOGI("destroying IHuxAgent");
    if (!agent) return BREL_RET_ERROR;
    mAgents->destroy(agent);
    return BREL_RET_OK;
}

// Set before createHux() looks for an OrvSrm, so it can be non-null while agents cannot be created
// yet. A repeated createHux() then replaces the object, and a pointer obtained earlier must be
// fetched again. The same goes for the netlink socket.
BQSampling* HuxFactory::getBitrateEstimator() {
    return mBqSampling.get();
}

BrelNetlinkSocket* HuxFactory::getNetlinkSocket() {
    return mNetlinkSocket.get();
}

bool HuxFactory::isBbdDisabled() {
    const BrelModulesConfigType* config = mPolicy ? mPolicy->getModulesConfiguration() : nullptr;
    // With no policy or no configuration to consult, the feature counts as disabled.
    return !config || config->tqe.BBD_Disabled;
}

int HuxFactory::detectBrokenBackhaul(OrvIpcReqMsg_s& /*request*/, int fd) {
    TQSampling* sampling = TQSampling::getInstance();
    if (!sampling) {
        HUX_LOGE("HuxFactory::detectBrokenBackhaul TQE Engine is NULL!");
        return BREL_RET_ERROR;
    }
    return sampling->detectBrokenBackhaul(fd);
}

bool HuxFactory::isDefaultSelectorStateWlanGood() {
    return mSelection && mSelection->getInterfaceManager()->isWlanGood();
}

int HuxFactory::Select(int fd, BrelVeshSockAddrUnion& local, BrelVeshSockAddrUnion& dest, int comfd,
                       int app_fd, int uid, int pid) {
    if (mSelection) return mSelection->Select(fd, local, dest, comfd, app_fd, uid, pid);
    // The caller has given fd away, so without a selection it must be closed here, which the guard
    // does on return. The other descriptors are left alone.
    const UniqueFd unwanted(fd);
    return BREL_RET_NOT_SELECTED;
}

int HuxFactory::verifySockExists(int uid, int pid, int app_fd, int rfd) {
    const BrelSocketManager* sockets = requireSocketManager();
    return sockets ? sockets->verifySockExists(uid, pid, app_fd, rfd) : 0;
}

void HuxFactory::updateAppSockFd(int uid, int pid, int app_fd, int rfd) {
    if (auto* sockets = requireSocketManager()) sockets->updateAppSockFd(uid, pid, app_fd, rfd);
}

void HuxFactory::handleHangup(int comfd) {
    if (auto* sockets = requireSocketManager()) sockets->handleHangup(comfd);
}

void HuxFactory::handleClose(int uid, int pid, int comfd, int client_fd_val) {
    if (auto* sockets = requireSocketManager()) {
        sockets->handleClose(uid, pid, comfd, client_fd_val);
    }
}

// Null while there is no selection, so each caller tests the result before using it.
BrelSocketManager* HuxFactory::requireSocketManager() const {
    if (mSelection) return mSelection->getBrelSocketManager();
    HUX_LOGW("Socket Manager is null!");
    return nullptr;
}

bool HuxFactory::createTolvAgent(OrvCom& com, OrvTimer& timer, LocalLogBuffer* logBuffer) {
    HUX_TRACE();
    // A repeated call keeps the first estimator and ignores the new arguments. To change them,
    // destroyTolvAgent() has to come first.
    if (mLinkQualityEstimator) {
        HUX_LOGI("%s:%d TolvAgent is already initialzed", HUX_HERE);
        return true;
    }
    OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGE("SRM is NULL.");
        return false;
    }
    mLinkQualityEstimator = std::make_unique<LinkQualityEstimator>(com, timer, *srm, logBuffer);
    return true;
}

// Also succeeds when there is no estimator, since resetting an empty pointer does nothing.
bool HuxFactory::destroyTolvAgent() {
    HUX_TRACE();
    mLinkQualityEstimator.reset();
    return true;
}

void HuxFactory::startLinkQualityEstimator(_Wlan& wlan, _TolvRatInfo& secondary) {
    HUX_TRACE();
    // Starting without an estimator is logged as an error, whereas stopping or updating without
    // one is simply ignored.
    if (!mLinkQualityEstimator) {
        HUX_LOGE("%s tolvAgent is not intitialized or lqe is null", __PRETTY_FUNCTION__);
        return;
    }
    mLinkQualityEstimator->startLinkQualityEstimator(wlan, secondary);
}

void HuxFactory::stopLinkQualityEstimator() {
    HUX_TRACE();
    if (mLinkQualityEstimator) mLinkQualityEstimator->stopLinkQualityEstimator();
}

void HuxFactory::updateTolvLinkProperties(_Wlan& wlan, _TolvRatInfo& secondary) {
    HUX_TRACE();
    if (mLinkQualityEstimator) mLinkQualityEstimator->updateTolvLinkProperties(wlan, secondary);
}

// A borrowed pointer, as with the getters below: the factory keeps ownership, so it must not be
// used once the factory is gone.
BrelInterfaceSelection* HuxFactory::getInterfaceSelection() const {
    return mSelection.get();
}

CQSampling* HuxFactory::getChannelSampler() const {
    return mCqSampling.get();
}

TQSampling* HuxFactory::getTransportSampler() const {
    return mTqSampling.get();
}

BrelByteCounter* HuxFactory::getByteCounter() const {
    return mByteCounter.get();
}
