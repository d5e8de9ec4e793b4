/*
 * Plays a random host against the library and lets the Referee judge the verdicts. run() prepares
 * the files, creates the factory and an agent, takes a random number of weighted steps, usually
 * calms the world down and then tears everything down. Calls from the library come back through
 * receive(), the blacklist hook and Agent::update(), and each may lead react() to take further
 * steps inside that call. The referee is told of a change in the Wi-Fi before the library is, so
 * that verdicts given during the change are judged by the new state. Choices come from one seeded
 * Dice, so adding or moving a roll changes what a seed plays.
 */
#include "simulation/Simulation.h"

#include <sys/socket.h>

#include <numeric>

#include "base/BrelUtils.h"
#include "base/ProfileNames.h"
#include "policy/OrvAndsfPolicy.h"

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

constexpr unsigned kFewestSteps = 10;
constexpr unsigned kMostSteps = 60;
// Counts living agents only; over a whole simulation there may be more.
constexpr unsigned kMostAgents = 4;
// Keeps a host and a library that answer each other from doing so for ever.
constexpr unsigned kReactionsPerStep = 4;

constexpr const char* kProfiles[] = {"voice", "video", "browser", kInternetProfile};
// The example operator exempts the last two from some detections.
constexpr const char* kSsids[] = {"home", "home", "night-train", "dashcam"};
constexpr const char* kBssids[] = {"02:00:00:00:00:01", "02:00:00:00:00:02", "02:00:00:00:00:03"};

}  // namespace

// clang-format off
const Simulation::Step Simulation::kSteps[] = {
    {&Simulation::passTime,             30,  0},
    {&Simulation::changeDate,            1,  1},
    {&Simulation::changeWifi,           10, 12},
    {&Simulation::changeBand,            2,  1},
    {&Simulation::changeRadio,           2,  1},
    {&Simulation::changeChannel,         6,  1},
    {&Simulation::changeBackhaul,        5,  1},
    {&Simulation::changeInternet,        3,  1},
    {&Simulation::changeCellular,        2,  2},
    {&Simulation::changeDefaultNetwork,  4,  6},
    {&Simulation::changeSwitch,          5,  8},
    {&Simulation::raiseEmptyEvent,       3,  1},
    {&Simulation::answerUnasked,         2,  3},
    {&Simulation::createAgent,           7,  8},
    {&Simulation::destroyAgent,          3,  6},
    {&Simulation::permitBlacklisting,    4,  4},
    {&Simulation::testBackhaul,          2,  0},
    {&Simulation::rewriteFile,           4,  1},
    {&Simulation::replaceAndsf,          1,  1},
};
// clang-format on

void Simulation::prepare(standin::Host& host, chipsetType_t chipset, uint64_t seed) {
    standin::useVirtualClock();
    // Makes code that calls rand() repeat with the seed as well.
    std::srand(seed);
    // Resets what the previous simulation left in the host, except wwan, which is carried over.
    host.resources = {.wwan = host.resources.wwan, .chipset = chipset};
    host.radio = {};
    host.reports = {};
    host.cellUp(SUBTYPE_LTE);
    host.setMobileData(true);
    host.setMobileService(true);
}

Simulation::Simulation(standin::Host& host, uint64_t seed, Journal& journal, Referee::Tally& tally)
    : mHost(host), mJournal(journal), mDice(seed), mReferee(journal, tally) {
    host.onMessage = std::bind_front(&Simulation::receive, this);
    host.onBlacklist = [this](const OrvBssidSet&) { react(); };
    int ends[2] = {-1, -1};
    // SEQPACKET keeps each reply a separate message, and NONBLOCK lets collectReplies() stop when
    // none is left.
    socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends);
    mReplyReader.reset(ends[0]);
    mReplyWriter.reset(ends[1]);
}

Simulation::~Simulation() {
    mHost.onBlacklist = nullptr;
}

void Simulation::run() {
    mFiles.rewritePolicy();
    mFiles.rewriteAndsf();
    // The store lasts as long as the process.
    OrvAndsfPolicy::refreshDatabase();
    if (mDice.oneIn(2)) changeInternet();
    // One simulation in four has the Wi-Fi up before the factory exists, so its first agent is
    // created during an association.
    if (mDice.oneIn(4)) join();
    mFactory = init();
    mFactory->createHux(mHost.com, mHost.timer, &mHost.logBuffer, false);
    createAgent();

    // Gives 10 to 59 steps, as below() excludes its bound. The loop ends at the first violation,
    // which leaves it near the end of the journal.
    const unsigned steps = kFewestSteps + mDice.below(kMostSteps - kFewestSteps);
    for (unsigned step = 0; step < steps && !mJournal.hasFailed(); ++step) {
        // One budget for the whole outer step, shared by all the calls nested in it.
        mReactionsLeft = kReactionsPerStep;
        takeStep();
    }
    // The others end in the middle of whatever is going on.
    if (!mDice.oneIn(3) && !mJournal.hasFailed()) calmDown();
    tearDown();
}

// The host's moves

void Simulation::takeStep() {
    const auto weightOf = [this](const Step& step) {
        return mDepth == 0 ? step.weight : step.weightInsideCall;
    };
    // The roll is spent along the table. Outside a call, 35 loses 30 to passTime and 1 to
    // changeDate, and the remaining 4 lies below the 10 of changeWifi. A weight of 0 is never
    // chosen, so time does not pass and no backhaul test runs inside a call.
    unsigned roll = mDice.below(
        std::transform_reduce(std::begin(kSteps), std::end(kSteps), 0U, std::plus(), weightOf));
    const Step* step = kSteps;
    while (roll >= weightOf(*step)) roll -= weightOf(*step++);
    (this->*step->take)();
}

// Called from inside each call that the library makes to the host.
void Simulation::react() {
    ++mDepth;
    while (mReactionsLeft > 0 && mDice.oneIn(mReactionOdds)) {
        // Taken off before the step, because the step can enter react() again and must find the
        // smaller budget. With none left, no roll is made.
        --mReactionsLeft;
        mJournal.note("from inside that call {");
        takeStep();
        mJournal.note("}");
    }
    --mDepth;
}

void Simulation::receive(const standin::Message& message) {
    mJournal.note("message", message.id);
    mServers.receive(message);
    react();
}

void Simulation::Agent::update(HuxResult& result) {
    // The referee has to hear first, since the reaction may take the Wi-Fi down or destroy this
    // very agent.
    simulation.mReferee.hear(client, result);
    simulation.react();
}

void Simulation::readLogLine(const std::string& text) {
    const size_t fields = text.find(" quality:");
    // Only the internet agent is followed through the log, because createAgent() attaches no
    // observer to it.
    if (fields == std::string::npos || !mInternetAgent) return;
    const auto numberAfter = [&](std::string_view label) {
        // Conversion stops at the first character that is no digit, so " quality:1 reason:4"
        // yields 1 and 4.
        return static_cast<uint32_t>(std::stoul(text.substr(text.find(label) + label.size())));
    };
    mReferee.hear(mInternetAgent->client, {HuxQuality{numberAfter(" quality:")},
                                           OrvHUXResultReason{numberAfter(" reason:")}});
}

// Lets every open deadline pass. The servers stay as fickle as they were.
void Simulation::calmDown() {
    mJournal.note("the channel is flawless from now on");
    // From here on the host makes no moves of its own from inside the library's calls.
    mReactionsLeft = 0;
    if (mDice.oneIn(2)) changeInternet();
    if (isConnected() && mDice.oneIn(3)) leave();
    if (!isConnected()) join();
    // join() leaves the BSSID out now and then, and without one no verdict is due.
    if (!*mHost.resources.wlan.bssid) roam();
    if (!mHost.radio.driverAnswers) setRadioAnswers(true);
    mWorld.setRssi(-40);
    mWorld.setAir(Air::kClean);
    // Must follow the changes to the channel, because it starts the wait for agents whose channel
    // was bad.
    mReferee.channelRecovered();
    // A verdict is still in time at exactly two minutes, so the wait goes one second beyond.
    wait(Referee::kPatience + 1s);
}

void Simulation::tearDown() {
    mReactionsLeft = 0;
    // Some agents may outlive the factory. Those that are left are then deleted directly.
    const bool orderly = !mDice.oneIn(4);
    for (Agent& agent : mAgents) {
        if (agent.handle && (orderly || mDice.oneIn(2))) destroy(agent);
    }
    mJournal.note("delete the factory");
    // The pointer is cleared before the deletion, which makes destroy() delete the remaining
    // agents directly.
    delete std::exchange(mFactory, nullptr);
    for (Agent& agent : mAgents) {
        if (agent.handle) destroy(agent);
    }

    const auto expectNone = [this](size_t count, const char* what) {
        if (count > 0) mJournal.fail(what, "left behind:", count);
    };
    // Replies already written must be read before they are counted. A negative balance, more
    // replies than requests, fails as well.
    collectReplies();
    expectNone(std::abs(mRepliesOwed), "backhaul replies");
    expectNone(mHost.loop.timerCount(), "timers");
    expectNone(mHost.loop.descriptorCount(), "descriptor handlers");
    expectNone(mHost.srm.listenerCount(), "event registrations");
    expectNone(mHost.initializedDriverCount(), "driver callbacks");
    // An answer, and then the parameters that follow it. What was left behind must not run.
    if (!mJournal.hasFailed()) mHost.loop.runFor(2 * FickleServers::kLatestAnswer);
}

// Time

void Simulation::passTime() {
    // The longest choice exceeds the referee's patience, so a single step can bring a missed
    // deadline to light.
    const auto longest = mDice.pick<milliseconds>({2ms, 300ms, 3s, 3s, 10s, 10s, 30s, 200s});
    wait(milliseconds(mDice.below(longest.count())));
}

void Simulation::wait(milliseconds duration) {
    mJournal.note("wait", duration.count(), "ms");
    mHost.loop.runFor(duration);
    // Catches an agent that heard nothing. One that heard too late was caught by hear(), which
    // checks before it accepts a verdict.
    mReferee.checkDeadlines();
}

void Simulation::changeDate() {
    timespec now{};
    platform::clockGetTime(CLOCK_REALTIME, &now);
    // Only the date moves, back by up to a day or ahead by up to 40. The referee counts from boot,
    // so its deadlines stay put.
    const auto step = mDice.pick<std::chrono::seconds>({-24h, -5s, 5s, 4h, 40 * 24h});
    mJournal.note("the date moves by", step.count(), "s");
    standin::setVirtualDate(std::chrono::seconds(now.tv_sec) + step);
}

// The networks

void Simulation::changeWifi() {
    // The listeners that have yet to hear of the outer change would hear the two out of order.
    if (std::exchange(mInWifiEvent, true)) return;
    if (!isConnected()) {
        join();
    } else if (!*mHost.resources.wlan.bssid || mDice.oneIn(2)) {
        roam();
    } else {
        leave();
        // Joins again with no time in between, so the library's work on the loss may still be
        // pending.
        if (mDice.oneIn(2)) join();
    }
    // Only the outermost change gets here; a nested one has returned with the flag still set.
    mInWifiEvent = false;
}

void Simulation::join() {
    // Has to be settled before the two calls that use it, to the referee and to the library.
    mHost.resources.userEnabledHux = !mDice.oneIn(8);
    mReferee.connected(mHost.resources.userEnabledHux);
    const char* ssid = mDice.among(kSsids);
    // One association in five comes without a BSSID, and deadlines rest until one is announced.
    announce(ssid, mDice.oneIn(5) ? "" : mDice.among(kBssids));
}

// Also how a late BSSID comes, and how the same association is announced again.
void Simulation::roam() {
    _Wlan& wlan = mHost.resources.wlan;
    const std::string bssid = mDice.among(kBssids);
    if (!*wlan.bssid || !mDice.oneIn(3)) return announce(wlan.ssid, bssid);

    mJournal.note("roam to", bssid, "without a status event");
    // The same BSSID again is no new access point and buys the library no time.
    if (bssid != wlan.bssid) mReferee.restart(mHost.radio.driverAnswers);
    standin::setField(wlan.bssid, bssid);
    // The event carries a copy, so a step taken by one listener's reaction does not change what
    // the next one reads.
    mHost.raise(SRM_BSSID_CHANGE_EVENT, _Wlan(wlan));
}

void Simulation::announce(const std::string& ssid, const std::string& bssid) {
    mJournal.note("wifi up", ssid, bssid, mHost.resources.userEnabledHux ? "" : "(no steering)");
    // Compared before wifiUp() is called, while the host still has the previous BSSID.
    if (bssid.empty() || bssid != mHost.resources.wlan.bssid) {
        mReferee.restart(!bssid.empty() && mHost.radio.driverAnswers);
    }
    mHost.wifiUp(ssid, bssid);
}

void Simulation::leave() {
    mJournal.note("wifi down");
    // Clears the waits first, and makes any good verdict during the loss count as a violation.
    mReferee.disconnected();
    mHost.wifiDown();
}

void Simulation::changeBand() {
    _Wlan& wlan = mHost.resources.wlan;
    // Runs up to ORV_BAND_COUNT itself, one more than the last band.
    wlan.band = OrvFreqBand{mDice.below(ORV_BAND_COUNT + 1)};
    mJournal.note("band", wlan.band);
    mHost.raise(SRM_FREQBAND_CHANGE_EVENT, _Wlan(wlan));
}

void Simulation::changeRadio() {
    if (!mHost.radio.driverAnswers || mDice.oneIn(2)) setRadioAnswers(!mHost.radio.driverAnswers);
}

void Simulation::setRadioAnswers(bool answers) {
    mJournal.note("the radio", answers ? "answers again" : "falls silent");
    // The radio alone is not enough: without a BSSID the association stays unusable.
    mReferee.restart(answers && *mHost.resources.wlan.bssid);
    mHost.radio.driverAnswers = mHost.radio.supplicantAnswers = answers;
}

void Simulation::changeChannel() {
    const int rssi = mDice.pick({-40, -50, -50, -67, -77, -85, -95});
    const bool congested = mDice.oneIn(4);
    mJournal.note("rssi", rssi, congested ? "in congested air" : "in clean air");
    // The referee is not told, because a verdict is owed whatever the channel is like.
    mWorld.setRssi(rssi);
    mWorld.setAir(congested ? Air::kCongested : Air::kClean);
}

void Simulation::changeBackhaul() {
    const int backhaul = mDice.pick({0, 200'000, 1'500'000, 20'000'000, 900'000'000});
    // The last choice fills the backhaul completely, and 100,000 may exceed a backhaul of 0.
    const int traffic = mDice.pick({0, 0, 100'000, backhaul});
    const unsigned stalled = mDice.pick({0, 4});
    mJournal.note("backhaul", backhaul, "traffic", traffic, "stalled flows", stalled);
    mWorld.setBackhaul(backhaul);
    mWorld.setTraffic(traffic);
    mWorld.setFlows(1, stalled);
}

void Simulation::changeInternet() {
    constexpr const char* kNames[] = {"ok", "portal", "silent"};
    const auto internet = mDice.pick(
        {Internet::kOk, Internet::kOk, Internet::kPortal, Internet::kPortal, Internet::kSilent});
    // Indexed by the enumerator's value, so kNames must keep the order of Internet.
    mJournal.note("internet", kNames[static_cast<int>(internet)]);
    mServers.setInternet(internet);
}

void Simulation::changeCellular() {
    const auto subtype = mDice.pick(
        {SUBTYPE_UNSET, SUBTYPE_UNKNOWN, SUBTYPE_UMTS, SUBTYPE_LTE, orv_rat_subtype{20}});
    mJournal.note("cell", subtype == SUBTYPE_UNSET ? "down" : "up " + std::to_string(subtype));
    subtype == SUBTYPE_UNSET ? mHost.cellDown() : mHost.cellUp(subtype);
}

void Simulation::changeDefaultNetwork() {
    const bool toWifi = mHost.resources.defaultNetwork != ORV_RAT_WLAN;
    mJournal.note("default", toWifi ? "wlan" : "wwan");
    mHost.setDefaultNetwork(toWifi ? ORV_RAT_WLAN : ORV_RAT_WWAN);
    // On a move away from Wi-Fi the replies must already have been written when
    // setDefaultNetwork() returns, so one still owed after this read is a violation.
    collectReplies();
    if (!toWifi && mRepliesOwed > 0) mJournal.fail("a backhaul reply waits for what has happened");
}

void Simulation::changeSwitch() {
    using standin::Host;
    constexpr std::pair<const char*, void (Host::*)(bool)> kSwitches[] = {
        {"screen", &Host::setScreen},
        {"mobile data", &Host::setMobileData},
        {"mobile service", &Host::setMobileService}};
    const auto& [name, set] = mDice.among(kSwitches);
    // The state is drawn without regard to the present one, so the library also hears of changes
    // that change nothing.
    const bool on = !mDice.oneIn(3);
    mJournal.note(name, on ? "on" : "off");
    (mHost.*set)(on);
}

void Simulation::raiseEmptyEvent() {
    if (mDice.oneIn(3)) {
        mJournal.note("Wi-Fi status without texts");
        return mHost.raise(SRM_WLAN_STATUS_CHANGE_EVENT,
                           OrvSrmNetworkStatusEventData{.status = mHost.resources.wlan.status});
    }
    // Any event up to SRM_BSSID_CHANGE_EVENT, including those that normally carry data.
    const auto event = static_cast<SrmEvent>(mDice.below(SRM_BSSID_CHANGE_EVENT + 1));
    mJournal.note("event", event, "without data");
    mHost.raise(event);
}

// Agents

void Simulation::createAgent() {
    const std::string profile = mDice.among(kProfiles);
    const bool steers =
        profile == kInternetProfile && BrelUtils::isFeatureEnabled(kFeatureSelection);
    // Destroyed agents stay in mAgents with a null handle, so its size would count too many. For
    // the same reason the size serves as a unique number in the name, as in voice#0 and browser#1.
    const size_t living = std::ranges::count_if(mAgents, [](auto& agent) { return agent.handle; });
    if (living >= kMostAgents || (steers && mInternetAgent)) return;

    const FileRewriter::Profile file = mFiles.profile(profile);
    const std::string name = profile + '#' + std::to_string(mAgents.size());
    mJournal.note("create", name);
    // The internet agent reads its profile again when the ANDSF store is replaced.
    Agent& agent =
        mAgents.emplace_back(*this, mReferee.admit({name, steers, steers || !file.bqeDisabled}));
    // Set before the creation, so that verdicts logged while the agent is being built are heard.
    if (steers) mInternetAgent = &agent;

    _CQEClientOverridesArray overrides;
    if (mDice.oneIn(4)) mDice.among(overrides.bands) = {.add = -55, .drop = -66};
    IHuxAgent* handle = mFactory->createHuxAgent(profile, mHost.timer, mHost.com, overrides,
                                                 DeviceFiles::kOperator);
    // Fails both ways: a sound profile must yield an agent and a ruined one must not.
    if (file.isSound != (handle != nullptr)) mJournal.fail(name, handle ? "exists" : "is refused");
    // A refused agent is destroyed too, so that the referee stops waiting for it and
    // mInternetAgent does not keep pointing to it.
    if (!handle) return destroy(agent);
    agent.handle = handle;
    if (steers) return permitBlacklisting();
    // Attached before the start, so that a verdict given during the start reaches update().
    handle->attach(&agent);
    handle->startController();
}

void Simulation::destroyAgent() {
    std::vector<Agent*> living;
    for (Agent& agent : mAgents) {
        if (agent.handle) living.push_back(&agent);
    }
    if (!living.empty()) destroy(*mDice.among(living));
}

void Simulation::destroy(Agent& agent) {
    mJournal.note("destroy", agent.client.name);
    // Cleared first, so that steps taken from inside the destruction do not choose this agent
    // again.
    IHuxAgent* handle = std::exchange(agent.handle, nullptr);
    if (mFactory) {
        mFactory->destroyHuxAgent(handle);
    } else {
        delete handle;
    }
    // Comes after the deletion, so the farewell is still accepted; any later verdict is a
    // violation.
    mReferee.dismiss(agent.client);
    if (mInternetAgent == &agent) mInternetAgent = nullptr;
}

void Simulation::permitBlacklisting() {
    // The handle is null while the agent is under construction, when a reaction can already lead
    // here.
    if (!mInternetAgent || !mInternetAgent->handle) return;
    const auto permission =
        mDice.oneIn(4) ? BLACKLIST_PERMISSION_QUOTA_REACHED : BLACKLIST_PERMISSION_ALLOWED;
    mJournal.note("blacklist permission", permission);
    mInternetAgent->handle->setBlacklistPermission(permission);
}

// The test always fails, because the simulated Wi-Fi has no name server.
void Simulation::testBackhaul() {
    mJournal.note("test the backhaul");
    // The wait below ends once the number of descriptors is back at this value.
    const size_t watched = mHost.loop.descriptorCount();
    OrvIpcReqMsg_s request;
    // Any other result means that no reply will follow, so none is counted as owed.
    if (mFactory->detectBrokenBackhaul(request, mReplyWriter.get()) != BREL_RET_PENDING) return;
    ++mRepliesOwed;
    // Virtual time stands still for the test's thread, or the seed would not decide the outcome.
    mHost.loop.awaitDescriptors([&] { return mHost.loop.descriptorCount() == watched; }, 60s);
}

void Simulation::collectReplies() {
    // Each message read settles one debt. The read fails at once when the socket is empty, which
    // ends the loop.
    for (OrvIpcRspMsg_s reply; read(mReplyReader.get(), &reply, sizeof reply) > 0; --mRepliesOwed) {
        mJournal.note("backhaul reply", int{reply.result});
    }
}

// Files

void Simulation::rewriteFile() {
    if (mDice.oneIn(3)) return mFiles.rewritePolicy();
    if (mDice.oneIn(2)) return mFiles.ruinHistory();
    // Agents that are running are not told. The new values and their soundness count for the next
    // agent created with this profile.
    mFiles.rewriteProfile(mDice.among(kProfiles));
}

void Simulation::replaceAndsf() {
    // The file must be in place before the event, whose listeners may read it at once.
    mFiles.rewriteAndsf();
    mHost.raise(SRM_ANDSF_REPLACED_EVENT);
}
