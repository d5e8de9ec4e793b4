/*
 * Runs two advisory loops over a pair of links and passes their results to mSrm. Channel scores
 * arrive through the static score callbacks, go into mRatio and are reported when the shares move.
 * On mLqsTimer both links are timed in parallel, and the times go into mPreference, which is
 * reported when it moves. Both loops take their interface names from mLinks, which a start or an
 * update fills and a stop clears. A start first stops what was running, and does its latency half
 * before its throughput half.
 */
#include "multilink/LinkQualityEstimator.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/Callback.h"
#include "base/Log.h"
#include "base/Netlink.h"
#include "base/Numbers.h"
#include "base/ProfileNames.h"
#include "base/Text.h"
#include "channel/CQEngine.h"
#include "channel/CQSampling.h"
#include "multilink/LatencyProbe.h"
#include "profile/HuxConfigParameters.h"

namespace {

constexpr LogModule kLogModule = LogModule::kMultilink;

constexpr const char* kLqsTimerProperty = "persist.vendor.orv.lqstimer";
constexpr int kDefaultLqsPeriodMillis = 30'000;

// A text that fills its field is cut to leave room for a terminator.
std::string textCutToFit(std::span<const char> field) {
    // Reads at most one less than the field's size: 16 bytes without a terminator give 15
    // characters. The field must not be empty, or the size would wrap.
    return {field.data(), strnlen(field.data(), field.size() - 1)};
}

// A template because the two host records are different types that share these field names. The
// IPv6 interface name serves only when the IPv4 one is empty.
template <typename HostRecord>
LinkRecord toLinkRecord(const HostRecord& record) {
    return {.ifName = textCutToFit(record.v4IfName[0] != '\0' ? record.v4IfName : record.v6IfName),
            .v4Addr = textCutToFit(record.v4Addr),
            .v6Addr = textCutToFit(record.v6Addr),
            .netHandle = record.netHandle};
}

}  // namespace

// Members are initialized in the order of their declaration, so mConfig must stay declared before
// mRatio, which takes its threshold from it.
LinkQualityEstimator::LinkQualityEstimator(OrvCom& com, OrvTimer& timer, OrvSrm& srm,
                                           LocalLogBuffer* logBuffer)
    : mSrm(srm),
      mConfig(TolvConfigReader().findandParseConfigFile()),
      mNetlinkSocket(NETLINK_ROUTE, kRouteGroups, isVerboseLogging()),
      mRatio(mConfig ? mConfig->lqaUpdateThreshold : 0),
      mLqaTimer(timer),
      mLqsTimer(timer) {
    HUX_TRACE();
    createLQSobjects();
    createLQAobjects(com, timer, logBuffer);
}

LinkQualityEstimator::~LinkQualityEstimator() {
    HUX_TRACE();
    stopLinkQualityEstimator();
}

void LinkQualityEstimator::createLQSobjects() {
    HUX_TRACE();
    if (mConfig) mPreference.emplace(mConfig->latencyCount, mConfig->latencyThreshold);
}

void LinkQualityEstimator::createLQAobjects(OrvCom& com, OrvTimer& timer,
                                            LocalLogBuffer* logBuffer) {
    HUX_TRACE();
    mByteCounter.InitializeLinks(&mNetlinkSocket);
    mParameters = std::make_unique<HuxConfigParameters>(mSrm, _CQEClientOverridesArray{}, "",
                                                        logBuffer, kTolvProfile);
    if (!mParameters->parseProfileXML()) {
        HUX_LOGE("%s:%d Failed to parse TOLV Profile", HUX_HERE);
        return;
    }
    mParameters->updateAndsfConfig("");

    for (int link = 0; link < kLinkCount; ++link) {
        auto& [sampler, engine] = mChannels[link];
        engine = std::make_unique<CQEngine>(mByteCounter, *mParameters, mSrm, kTolvProfile);
        sampler = std::make_unique<CQSampling>(mSrm, isVerboseLogging(), mByteCounter);
        sampler->Initialize(timer, com, nullptr);
        // The engine takes the chipset type from the sampler, so the sampler is initialized first.
        engine->Initialize(sampler->getWlanChipsetType(), timer, nullptr, this);
        // The callback receives a score and this pointer but no link number, so each link has a
        // function of its own.
        engine->registerLqeCb(link == kPrimaryLink ? primary_LqeUpdate : secondary_LqeUpdate, this);
    }
}

void LinkQualityEstimator::startLinkQualityEstimator(_Wlan& wlan, _TolvRatInfo& secondary) {
    HUX_TRACE();
    // Detaches the channels and clears the rings, so that a second start neither attaches them
    // twice nor mixes old times with those of new links.
    stopLinkQualityEstimator();
    if (!takeLinks(wlan, secondary)) return;
    if (!mConfig) {
        HUX_LOGE("%s:%d No valid configuration. Not starting.", HUX_HERE);
        return;
    }
    mParameters->updateAndsfConfig(fieldText(wlan.ssid));
    // This waits for the first probes, so the channels are attached only after them.
    startLatencyEstimation(this);
    startThroughputEstimation(this);
}

// Runs before each start, on incomplete records and on destruction, so it has to work when nothing
// is running. The shares in mRatio are left as they are.
void LinkQualityEstimator::stopLinkQualityEstimator() {
    HUX_TRACE();
    mLinks = {};
    mLqsTimer.cancel();
    mLqaTimer.cancel();
    for (const auto& [sampler, engine] : mChannels) {
        // A channel has both its parts or neither, so the sampler stands for the engine too.
        if (!sampler) continue;
        sampler->setCQEState(WLAN_CQE_STOPPED);
        sampler->Detach(engine.get());
    }
    if (mPreference) mPreference->reset();
}

// Complete records change only mLinks: the timers, the rings and the attached channels carry on.
void LinkQualityEstimator::updateTolvLinkProperties(_Wlan& wlan, _TolvRatInfo& secondary) {
    HUX_TRACE();
    takeLinks(wlan, secondary);
}

bool LinkQualityEstimator::takeLinks(const _Wlan& wlan, const _TolvRatInfo& secondary) {
    if (copyInterfaceParameters(wlan, secondary)) return true;
    HUX_LOGE("%s:%d Interface Parameters are invalid. Exiting.", HUX_HERE);
    // Besides ending both loops, this clears mLinks, which already holds the incomplete records.
    stopLinkQualityEstimator();
    return false;
}

bool LinkQualityEstimator::copyInterfaceParameters(const _Wlan& wlan,
                                                   const _TolvRatInfo& secondary) {
    HUX_TRACE();
    mLinks = {toLinkRecord(wlan), toLinkRecord(secondary)};
    if (mLinks[kPrimaryLink].ifName.empty()) {
        HUX_LOGT("Interface for primary network is empty");
    } else if (mLinks[kSecondaryLink].ifName.empty()) {
        HUX_LOGT("Interface for secondary network is empty");
    } else if (mLinks[kPrimaryLink].hasAddress() && !mLinks[kSecondaryLink].hasAddress()) {
        HUX_LOGT("IP address for secondary network is empty");
    }
    return std::ranges::all_of(mLinks, &LinkRecord::isComplete);
}

void LinkQualityEstimator::startThroughputEstimation(void* estimator) {
    HUX_TRACE();
    if (auto* self = callbackOwner<LinkQualityEstimator>(estimator, kLogModule)) {
        self->doThroughputEstimation();
    }
}

void LinkQualityEstimator::doThroughputEstimation() {
    HUX_TRACE();
    if (!mConfig) return;
    // Sends the shares as they stand, even or carried over from earlier scores, so that the host
    // has them with the new interface names before any score comes.
    reportRatio();
    mLqaTimer.startRepeating(ScopedTimer::Delay(saturate<int>(mConfig->lqaUpdateCountTimer)),
                             lqaTimerExprCb, this);
    for (int link = 0; link < kLinkCount; ++link) {
        HUX_LOGT("%s:%d Attach cqSampling and cqEngine %d", HUX_HERE, link);
        attachCqeEngine(link);
    }
}

void LinkQualityEstimator::attachCqeEngine(int link) {
    HUX_TRACE();
    if (mLinks[link].ifName.empty()) {
        HUX_LOGT("%s:%d Interface Name is Null", HUX_HERE);
        return;
    }
    const auto& [sampler, engine] = mChannels[link];
    if (!sampler) return;
    sampler->setCQEState(WLAN_CQE_READY);
    sampler->setWlanInterfaceName(mLinks[link].ifName.c_str());
    sampler->Attach(engine.get());
}

int LinkQualityEstimator::lqaTimerExprCb(void* estimator) {
    HUX_TRACE();
    auto* self = callbackOwner<LinkQualityEstimator>(estimator, kLogModule);
    if (!self) return OrvTimer::kDone;
    self->mRatio.resetLqaUpdateCount();
    return OrvTimer::kRepeat;
}

void LinkQualityEstimator::primary_LqeUpdate(int score, void* estimator) {
    HUX_TRACE();
    HUX_LOGT("%s:%d lqe score for primary interface is %d ", HUX_HERE, score);
    if (auto* self = callbackOwner<LinkQualityEstimator>(estimator, kLogModule)) {
        self->updateLqeScore(kPrimaryLink, score);
    }
}

void LinkQualityEstimator::secondary_LqeUpdate(int score, void* estimator) {
    HUX_TRACE();
    HUX_LOGT("%s:%d lqe for secondary interface is %d ", HUX_HERE, score);
    if (auto* self = callbackOwner<LinkQualityEstimator>(estimator, kLogModule)) {
        self->updateLqeScore(kSecondaryLink, score);
    }
}

void LinkQualityEstimator::updateLqeScore(int link, int score) {
    if (mRatio.updateLqeScore(link, score)) reportRatio();
}

void LinkQualityEstimator::reportRatio() {
    _OrvLqaRatioInfo info;
    for (int link = 0; link < kLinkCount; ++link) {
        info.ratio[link] = mRatio.shares()[link];
        copyText(info.ifName[link], mLinks[link].ifName);
    }
    mSrm.updateLqaRatioInfo(info);
}

void LinkQualityEstimator::startLatencyEstimation(void* estimator) {
    HUX_TRACE();
    if (auto* self = callbackOwner<LinkQualityEstimator>(estimator, kLogModule)) {
        self->doLatencyEstimation();
    }
}

void LinkQualityEstimator::doLatencyEstimation() {
    HUX_TRACE();
    if (!mConfig) return;
    // In a start the preference has just been reset, so this names the secondary link.
    reportPreference();
    mLqsTimer.startRepeating(ScopedTimer::Delay(getLQSTimerValue()), lqsTimerExprCb, this);
    HUX_LOGT("%s:%d Starting latency estimation for Ifaces %s, %s", HUX_HERE,
             mLinks[kPrimaryLink].ifName.c_str(), mLinks[kSecondaryLink].ifName.c_str());
    startParallelLatencySessions();
}

int LinkQualityEstimator::getLQSTimerValue() {
    HUX_TRACE();
    const int millis = propertyInteger(kLqsTimerProperty);
    HUX_LOGT("%s:%d persist.vendor.orv.lqstimer = %d", HUX_HERE, millis);
    // A property of 5000 gives five seconds, while zero or less gives the default of thirty. It is
    // read when the timer is started, so a change waits for the next start.
    return millis > 0 ? millis : kDefaultLqsPeriodMillis;
}

int LinkQualityEstimator::lqsTimerExprCb(void* estimator) {
    HUX_TRACE();
    auto* self = callbackOwner<LinkQualityEstimator>(estimator, kLogModule);
    // mPreference exists exactly when mConfig does, so this check also covers its use in the
    // measurement.
    if (!self || !self->mConfig) return OrvTimer::kDone;
    self->startParallelLatencySessions();
    return OrvTimer::kRepeat;
}

void LinkQualityEstimator::startParallelLatencySessions() {
    HUX_TRACE();
    if (!std::ranges::all_of(mLinks, &LinkRecord::isComplete)) {
        HUX_LOGE("%s:%d No name or IP address for one / both interface.", HUX_HERE);
        return;
    }
    const auto millis = probeBothLinks();
    // Dropping the whole measurement keeps the two rings in step, since the rule compares them
    // slot by slot.
    if (!millis) return;
    for (int link = 0; link < kLinkCount; ++link) {
        mPreference->updateTcpSessionTime(link, (*millis)[link]);
    }
    // The rule runs once both times are in. Any earlier, it would compare a new time of one link
    // with an old one of the other.
    if (mPreference->updateLqsInterface()) reportPreference();
}

std::optional<PerLink<uint32_t>> LinkQualityEstimator::probeBothLinks() const {
    // Declared outside the try block because the threads write into it until they are joined, even
    // when starting the second one throws while the first is still running. Each writes only its
    // own entry, so no lock is needed.
    PerLink<uint32_t> millis{};
    try {
        PerLink<std::jthread> threads;  // joined on the way out of this block
        for (int link = 0; link < kLinkCount; ++link) {
            HUX_LOGT("%s:%d Creating a thread for Latency Estimation on iface %d", HUX_HERE, link);
            threads[link] = std::jthread([this, link, &millis] {
                millis[link] = LatencyProbe(link, mLinks[link], *mConfig).establishTcpSessions();
            });
        }
    } catch (const std::system_error& error) {
        HUX_LOGE("%s:%d Skipping a measurement for want of a thread: %s", HUX_HERE, error.what());
        return std::nullopt;
    }
    return millis;
}

void LinkQualityEstimator::reportPreference() {
    _OrvLqsInterfaceInfo info;
    copyText(info.ifName, mLinks[mPreference->preferredLink()].ifName);
    mSrm.updateLqsInterfaceInfo(info);
}
