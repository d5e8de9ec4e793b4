/*
 * Runs the transport detector as a state machine driven by a table of rules. Changes of the
 * verdict, the screen, mobile data, the two switches or a declared failure are stored in fields,
 * and DetectorChangeInd then has applyRules pick one operation for the current state. The
 * operations attach the engine to the sampler or detach it, and finish in TqeStateTransition,
 * which tells the verdict machine. The engine answers through TqeUpdate and connectTestFailedCb.
 * Call link before any event or result can arrive, since failures and transitions use the
 * controller and verdict pointers it sets.
 */
#include "verdict/TqeBaseStateMachine.h"

#include "OrvSrm.h"
#include "base/Callback.h"
#include "base/Clock.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"
#include "transport/TQEngine.h"
#include "transport/TQSampling.h"
#include "verdict/HuxBaseController.h"

#define TRACE_STATE() HUX_LOGT("%s:%d current state: %s", HUX_HERE, nameIn(TQE_STATES, mState))

namespace {

constexpr LogModule kLogModule = LogModule::kTransport;

// What the rules look at.
struct Facts {
    bool down;       // the verdict is WLAN_DOWN
    bool pointless;  // it is a ban, the screen is off, or traffic has nowhere else to go
    bool broken;     // the connect test has failed
    bool degraded;   // the sampled sockets have
    // Concerns the sampled sockets alone: the connect test may still be on when this is set.
    bool dbdOff;
    bool wanted;     // the verdict is WLAN_GOOD and at least one detection is on
    bool resumable;  // the verdict is WLAN_GOOD and sampling is not pointless
    // Lets a row apply without a condition, since each row must point to some member of Facts.
    bool always = true;
};

// One row of the table: in `state`, if `condition` holds, run `operation`.
struct Rule {
    BaseTqeStateEnum_e state;
    bool Facts::*condition;
    void (TqeBaseStateMachine::*operation)();
};

using Machine = TqeBaseStateMachine;

// The first that matches applies. A broken backhaul comes before the switch of the other detection,
// which would swallow it.
// clang-format off
constexpr Rule kRules[] = {
    {TQE_STOPPED,   &Facts::broken,    &Machine::TqeFailInd},
    {TQE_STOPPED,   &Facts::wanted,    &Machine::TqeResetInd},

    {TQE_RUNNING,   &Facts::down,      &Machine::TqeDisableInd},
    {TQE_RUNNING,   &Facts::broken,    &Machine::TqeFailInd},
    {TQE_RUNNING,   &Facts::dbdOff,    &Machine::TqeDisableInd},
    {TQE_RUNNING,   &Facts::degraded,  &Machine::TqeFailInd},
    {TQE_RUNNING,   &Facts::pointless, &Machine::TqePauseInd},

    {TQE_PASS,      &Facts::down,      &Machine::TqeDisableInd},
    {TQE_PASS,      &Facts::broken,    &Machine::TqeFailInd},
    {TQE_PASS,      &Facts::dbdOff,    &Machine::TqeDisableInd},
    {TQE_PASS,      &Facts::pointless, &Machine::TqePauseInd},
    {TQE_PASS,      &Facts::always,    &Machine::TqeResetInd},

    {TQE_SUSPENDED, &Facts::down,      &Machine::TqeDisableInd},
    {TQE_SUSPENDED, &Facts::broken,    &Machine::TqeFailInd},
    {TQE_SUSPENDED, &Facts::dbdOff,    &Machine::TqeDisableInd},
    {TQE_SUSPENDED, &Facts::resumable, &Machine::TqeResetInd},

    {TQE_FAIL,      &Facts::down,      &Machine::TqeDisableInd},
    {TQE_FAIL,      &Facts::dbdOff,    &Machine::TqeDisableInd},
};
// clang-format on

const Rule* findRule(BaseTqeStateEnum_e state, const Facts& facts) {
    // Order decides between rows of one state. In TQE_RUNNING with both `broken` and `dbdOff` set,
    // TqeFailInd is found before TqeDisableInd. Null means that the state stays: TQE_FAIL, for
    // example, has rows only for `down` and `dbdOff`, so a screen change cannot move it.
    for (const Rule& rule : kRules) {
        if (rule.state == state && facts.*rule.condition) return &rule;
    }
    return nullptr;
}

}  // namespace

// Indexed by the enumerator's value, so the order must follow BaseTqeStateEnum_e: TQE_SUSPENDED is
// 2 and has the third name.
const char* const TqeBaseStateMachine::TQE_STATES[] = {"TQE_RUNNING", "TQE_STOPPED",
                                                       "TQE_SUSPENDED", "TQE_FAIL", "TQE_PASS"};
const char* const TqeBaseStateMachine::TQE_MODULES[] = {"NONE", "BROKEN_BACKHAUL_DETECTOR",
                                                        "DEGRADED_BACKHAUL_DETECTOR"};
// Another name for the verdict machine's own table, not a copy.
const char* const (&TqeBaseStateMachine::HUX_STATES)[WLAN_GOOD + 1] =
    HuxBaseStateMachine::HUX_STATES;
const char* const TqeBaseStateMachine::WWAN_NET_STATES[] = {
    "CONNECTING", "CONNECTED", "SUSPENDED", "DISCONNECTING", "DISCONNECTED", "UNKNOWN"};

TqeBaseStateMachine::TqeBaseStateMachine(TQSampling& sampling,
                                         const HuxConfigParameters& parameters,
                                         BrelByteCounter& byteCounter)
    : mSampling(sampling),
      mEngine(std::make_unique<TQEngine>(TqeUpdate, this, connectTestFailedCb, this, parameters,
                                         byteCounter)),
      mMobileDataEnabled(isMobileDataEnabled()) {
    // The result is ignored because DetectorChangeInd is pure virtual here and cannot be called
    // from this constructor. Both switches start as disabled, and the engine must already exist to
    // be told of the second.
    setDetections(parameters.tqe().DBD_Disabled, parameters.tqe().BBD_Disabled);
}

// The engine leaves its sampler by itself.
TqeBaseStateMachine::~TqeBaseStateMachine() = default;

void TqeBaseStateMachine::link(HuxBaseController* controller, HuxBaseStateMachine* verdict,
                               std::initializer_list<SrmEvent> hostEvents,
                               Subscription<SrmEvent>::Callback handler) {
    // Both pointers are set before the subscriptions, whose handlers may lead to code that uses
    // them.
    mController = controller;
    mVerdict = verdict;
    if (OrvSrm* srm = OrvSrm::getInstance()) {
        mHostEvents.subscribe(*srm, hostEvents, handler, this);
    } else {
        HUX_LOGE("srm is NULL");
    }
    mControllerEvents.subscribe(*controller, {ORV_VESH_WLAN_STATE_CHANGE_EVENT}, defselEventHandler,
                                this);
}

bool TqeBaseStateMachine::isMobileDataEnabled() {
    const OrvSrm* srm = OrvSrm::getInstance();
    return srm && srm->mobileDataEnabled;
}

bool TqeBaseStateMachine::setDetections(bool dbdDisabled, bool bbdDisabled) {
    // Compared before the fields are overwritten. Only the connect test's switch goes to the
    // engine; the other acts through the rules and obstacleToFailure.
    const bool changed = dbdDisabled != mDbdDisabled || bbdDisabled != mBbdDisabled;
    mDbdDisabled = dbdDisabled;
    mBbdDisabled = bbdDisabled;
    mEngine->setBbdDisabled(bbdDisabled);
    return changed;
}

void TqeBaseStateMachine::handleTqeConfigChange() {
    const BrelModulesConfigType* config = mPolicy ? mPolicy->getModulesConfiguration() : nullptr;
    // Without a policy or a configuration the present switches stay in force.
    if (config && setDetections(config->tqe.DBD_Disabled, config->tqe.BBD_Disabled)) {
        DetectorChangeInd();
    }
}

void TqeBaseStateMachine::handleScreenStateChange(const OrvSrmBackgroundEventData* data) {
    if (!eventData<OrvSrmBackgroundEventData>(data, kLogModule)) return;
    if (data->type != BACKGROUND_SCREEN) return;
    const bool on = data->state != 0;
    if (std::exchange(mScreenOn, on) == on) return;
    // The screen counts only towards `pointless` and `resumable`, which no row of TQE_STOPPED or
    // TQE_FAIL uses. The new value is stored all the same and is looked at when the machine next
    // starts.
    if (mState == TQE_RUNNING || mState == TQE_SUSPENDED) DetectorChangeInd();
}

void TqeBaseStateMachine::handleMobileDataEnabled(const _SrmMobileDataState* data) {
    if (!eventData<_SrmMobileDataState>(data, kLogModule)) return;
    const bool enabled = data->enabled != 0;
    // The stored flag only filters out repeats. What the rules use is the `cellularUsable` that is
    // passed to applyRules.
    if (std::exchange(mMobileDataEnabled, enabled) == enabled) return;
    if (mState == TQE_RUNNING || mState == TQE_SUSPENDED || mState == TQE_PASS) DetectorChangeInd();
}

void TqeBaseStateMachine::defselEventHandler(BrelDefaultInterfaceSelectorEvent_e event,
                                             const void* data, void* machine) {
    auto* self = callbackOwner<TqeBaseStateMachine>(machine, kLogModule);
    if (!self || event != ORV_VESH_WLAN_STATE_CHANGE_EVENT) return;
    HUX_LOGT("Received ORV_VESH_WLAN_STATE_CHANGE_EVENT");
    if (const auto* state = eventData<BaseDefaultStateEnum_e>(data, kLogModule)) {
        self->handleDefSelectorStateChange(*state);
    }
}

void TqeBaseStateMachine::handleDefSelectorStateChange(BaseDefaultStateEnum_e state) {
    // This copy follows the published state, while obstacleToFailure asks the verdict machine
    // directly. The two can differ for a moment, because the verdict machine changes its state
    // before it publishes it.
    if (std::exchange(mHuxState, state) != state) DetectorChangeInd();
}

void TqeBaseStateMachine::TqeUpdate(bool pass, void* machine) {
    HUX_LOGT("%s:%d TQE DBD result: %s ", HUX_HERE, pass ? "PASS" : "FAIL");
    auto* self = callbackOwner<TqeBaseStateMachine>(machine, kLogModule);
    if (!self) return;
    // A result may come in after a pause or a stop, and must not move the machine then.
    if (self->mState != TQE_RUNNING) {
        HUX_LOGT("ignoring DBD result in current state ");
    } else if (pass) {
        self->TqePassInd();
    } else {
        self->fireTqeFail(DEGRADED_BACKHAUL_DETECTOR);
    }
}

bool TqeBaseStateMachine::connectTestFailedCb(void* machine) {
    auto* self = callbackOwner<TqeBaseStateMachine>(machine, kLogModule);
    return self && self->connectTestFailedHandler();
}

bool TqeBaseStateMachine::connectTestFailedHandler() {
    HUX_LOGT("%s:%d DBQE BBD Connect Test", HUX_HERE);
    return fireTqeFail(BROKEN_BACKHAUL_DETECTOR);
}

bool TqeBaseStateMachine::fireTqeFail(BaseTqeModuleEnum_e module) {
    HUX_LOGT("%s:%d from %s current state: %s", HUX_HERE, nameIn(TQE_MODULES, module),
             nameIn(TQE_STATES, mState));
    // The sampled sockets count only while sampling runs. The connect test counts in any state but
    // TQE_FAIL, so it can also report while the machine is paused or stopped; the table has a
    // `broken` row for each of those states.
    const bool accepted = (module == DEGRADED_BACKHAUL_DETECTOR && mState == TQE_RUNNING) ||
                          (module == BROKEN_BACKHAUL_DETECTOR && mState != TQE_FAIL);
    if (!accepted || !TqeVerifyFailReady(module)) return false;
    // Stored before the rules run, because applyRules derives `broken` and `degraded` from it.
    mTqeFailModule = module;
    DetectorChangeInd();
    return true;
}

BaseTqeStateEnum_e TqeBaseStateMachine::State() const {
    return mState;
}

BaseTqeModuleEnum_e TqeBaseStateMachine::takeFailModule() {
    return std::exchange(mTqeFailModule, NONE);
}

bool TqeBaseStateMachine::TqeVerifyFailReady(BaseTqeModuleEnum_e module) {
    // Takes cellular as usable. A derived machine that knows better can override this and pass its
    // own answer to verifyFailure.
    return verifyFailure(module, /*cellularUsable=*/true);
}

bool TqeBaseStateMachine::verifyFailure(BaseTqeModuleEnum_e module, bool cellularUsable) const {
    const char* obstacle = obstacleToFailure(module, cellularUsable);
    HUX_LOGT("Declaring TQE failure is %s, as %s", obstacle ? "halted" : "verified",
             textOr(obstacle, "TQE is ready to fail."));
    return !obstacle;
}

// Returns the first obstacle found, which is also the text that is logged. Both the verdict and
// the channel must be good at this moment: with the verdict in WLAN_TEST, a failed connect test is
// not declared, even if cellular is usable.
const char* TqeBaseStateMachine::obstacleToFailure(BaseTqeModuleEnum_e module,
                                                   bool cellularUsable) const {
    if ((module == DEGRADED_BACKHAUL_DETECTOR && mDbdDisabled) ||
        (module == BROKEN_BACKHAUL_DETECTOR && mBbdDisabled)) {
        return "TQE is not enabled.";
    }
    if (!cellularUsable) return "Cellular interface is not available.";
    if (mVerdict->State() != WLAN_GOOD) return "The current HUX state is not WLAN GOOD.";
    return mController->CqeState() == CQE_PASS ? nullptr : "CQE is not GOOD.";
}

void TqeBaseStateMachine::applyRules(bool cellularUsable) {
    // TQE_PASS is the last enumerator, so a greater value is none of the five states.
    if (mState > TQE_PASS) return HUX_LOGT("Invalid TQE state");
    const bool good = mHuxState == WLAN_GOOD;
    // With the verdict in WLAN_GOOD and the screen off this is true, so a running machine pauses
    // and a suspended one is not resumed.
    const bool pointless =
        mHuxState == CQE_BAN || mHuxState == ICD_BAN || !mScreenOn || !cellularUsable;
    const Rule* rule = findRule(mState, {.down = mHuxState == WLAN_DOWN,
                                         .pointless = pointless,
                                         .broken = mTqeFailModule == BROKEN_BACKHAUL_DETECTOR,
                                         .degraded = mTqeFailModule == DEGRADED_BACKHAUL_DETECTOR,
                                         .dbdOff = mDbdDisabled,
                                         .wanted = good && !(mDbdDisabled && mBbdDisabled),
                                         .resumable = good && !pointless});
    // The operation may change mState, directly or by way of the verdict machine, so the check
    // below reads it again. Example: a stopped machine with the verdict in WLAN_GOOD, a detection
    // on and the screen off matches `wanted`, attaches and becomes TQE_RUNNING, and is then paused
    // into TQE_SUSPENDED.
    if (rule) (this->*rule->operation)();
    // A first start attaches even so, because only an engine that the sampler knows hears of a
    // broken backhaul.
    if (mState == TQE_RUNNING && pointless) TqePauseInd();
}

void TqeBaseStateMachine::TqeResetInd() {
    TRACE_STATE();
    if (mState == TQE_RUNNING) return;
    mTqeFailModule = NONE;
    // Only a pause leaves old samples to deal with, as TqeDisableInd purges them. This must come
    // before the transition, while mState still tells that there was a pause.
    if (mState == TQE_SUSPENDED) dropSamplesOfPause();
    // After TQE_PASS or TQE_FAIL the engine may still be attached, since neither of those
    // transitions detaches it.
    mSampling.Attach(mEngine.get());
    TqeStateTransition(TQE_RUNNING);
}

void TqeBaseStateMachine::dropSamplesOfPause() {
    if (const auto now = readClock(CLOCK_BOOTTIME)) {
        // Hands the engine the length of the pause in whole seconds, held within the range of
        // uint32_t: 90,500 ms become 90. CLOCK_BOOTTIME also counts the time the device was
        // asleep. If the clock cannot be read, sampling resumes without trimming.
        mEngine->trim(saturate<uint32_t>(timediff_ms(*now, mPauseTime) / kMillisPerSecond));
    } else {
        HUX_LOGE("gettime failed: %s", errnoText().c_str());
    }
}

void TqeBaseStateMachine::TqePauseInd() {
    TRACE_STATE();
    if (mState == TQE_SUSPENDED) return;
    // Without erasing, the sampler still knows the engine, so a broken backhaul can be declared
    // during the pause.
    detachEngine(/*erase=*/false);
    TqeStateTransition(TQE_SUSPENDED);
}

void TqeBaseStateMachine::TqeDisableInd() {
    TRACE_STATE();
    if (mState == TQE_STOPPED) return;
    // The engine is erased from the sampler only when the Wi-Fi is down. If just a switch was
    // turned off, it stays known and can still report a broken backhaul, which the first row of
    // TQE_STOPPED handles.
    detachEngine(/*erase=*/mHuxState == WLAN_DOWN);
    mEngine->purge();
    TqeStateTransition(TQE_STOPPED);
}

void TqeBaseStateMachine::detachEngine(bool erase) {
    if (const auto now = readClock(CLOCK_BOOTTIME)) {
        // Start of the interval that dropSamplesOfPause measures, so both must read the same
        // clock.
        mPauseTime = *now;
    } else {
        HUX_LOGW("gettime failed: %s", errnoText().c_str());
    }
    mSampling.Detach(mEngine.get(), erase);
}

void TqeBaseStateMachine::TqeFailInd() {
    TRACE_STATE();
    // The failure module is kept, for takeFailModule to hand over.
    if (mState != TQE_FAIL) TqeStateTransition(TQE_FAIL);
}

void TqeBaseStateMachine::TqePassInd() {
    TRACE_STATE();
    if (mState == TQE_PASS) return;
    TqeStateTransition(TQE_PASS);
    // TQE_PASS is only passed through. The transition shows it to the verdict machine, and the
    // rules then go back to TQE_RUNNING by the `always` row, unless an earlier row stops, fails or
    // pauses the machine.
    DetectorChangeInd();
}

void TqeBaseStateMachine::TqeStateTransition(BaseTqeStateEnum_e state) {
    HUX_LOGI("[TQE STATE MACHINE] transition %s -> %s for profile ", nameIn(TQE_STATES, mState),
             nameIn(TQE_STATES, state));
    // Stored before the call, so that the verdict machine sees the new state. That call may
    // re-enter this machine, so a caller must not assume afterwards that mState is still `state`.
    mState = state;
    mVerdict->DetectorChangeInd();
}

int64_t TqeBaseStateMachine::timediff_ms(const timespec& later, const timespec& earlier) {
    // The order of the arguments is reversed here: millisBetween takes the earlier time first.
    return millisBetween(earlier, later);
}
