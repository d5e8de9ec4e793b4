/*
 * Runs whole agents against a simulated host and checks the exact list of verdicts that each
 * client hears. Clients are added, the Wi-Fi, signal, flows and backhaul are changed, and take()
 * or next() collects what was reported. Many tests act from inside a callback, where an agent is
 * destroyed or the host reconnects while the library is still in the middle of telling its
 * clients. The order of the verdicts matters as much as their number.
 */
#include "agent/HuxAgent.h"
#include "support/LibraryTest.h"

namespace {

using testing::EndsWith;
using testing::IsEmpty;

using Agent = LibraryTest;

// A second connect, the loss of the cellular link, a suspended WLAN report and four events without
// a payload must add nothing to the single kGood.
TEST_F(Agent, FollowsTheWifiLinkAlone) {
    Client& client = addClient();
    connect();
    connect();
    host.cellDown();
    host.raise(SRM_SQI_CHANGE_EVENT,
               OrvSrmLinkQualityEventData{.rat = ORV_RAT_WLAN, .status = NETWORK_SUSPENDED});
    for (const SrmEvent event : {SRM_WLAN_STATUS_CHANGE_EVENT, SRM_SQI_CHANGE_EVENT,
                                 SRM_SCREEN_STATE_CHANGE_EVENT, SRM_NOTIFY_MOBILE_DATA_ENABLED}) {
        host.raise(event);
    }
    EXPECT_EQ(client.take(), Verdicts{kGood});

    host.wifiDown();
    host.wifiDown();
    EXPECT_EQ(client.take(), (Verdicts{kDisconnected, kDown}));

    // Destroying a connected agent tells its client the same two verdicts as losing the Wi-Fi
    // does.
    connect();
    destroy(client);
    EXPECT_EQ(client.take(), (Verdicts{kGood, kDisconnected, kDown}));
}

TEST_F(Agent, UsesTheThresholdsOfTheSsidWheneverItWasJoined) {
    std::string profile = DeviceFiles::profileText("voice", {{"BQE_Disabled", true}});
    const std::string element = "<CQE_Thresholds Id=\"1\">";
    const std::string end = "</CQE_Thresholds>";
    const size_t first = profile.find(element);
    // The offset lies just behind the closing tag, so it ends the copied element here and is also
    // the place where the edited copy is inserted below.
    const size_t last = profile.find(end) + end.size();
    std::string strict = profile.substr(first, last - first);
    // Both limits are raised by 40, which makes a signal that passes the first element weak under
    // the copy. The 11 is the length of the replaced text.
    strict.replace(strict.find("-70,-70,-70"), 11, "-30,-30,-30");
    strict.replace(strict.find("-80,-80,-80"), 11, "-40,-40,-40");
    // The copy starts with the opening tag, so position 0 is right. It gets its own Id and is
    // bound to one SSID.
    strict.replace(0, element.size(),
                   "<CQE_Thresholds Id=\"2\"><apIds Type=\"SSID\"><apId>home</apId></apIds>");
    device.write(DeviceFiles::profilePath("fussy"), profile.insert(last, strict));

    start();
    // The Wi-Fi is up before the agent exists, so the agent has to learn the SSID when it starts
    // and not from a later event.
    host.wifiUp(kSsid, kBssid);
    Client client;
    client.agent = init()->createHuxAgent("fussy", host.timer, host.com);
    ASSERT_NE(client.agent, nullptr);
    client.agent->attach(&client);
    client.agent->startController();
    EXPECT_EQ(next(client), Verdicts{kWeak});

    // take() throws away the verdicts of the disconnection, so the result holds just what the new
    // connection brings.
    const auto rejoin = [&](const char* ssid) {
        host.wifiDown();
        client.take();
        host.wifiUp(ssid, kBssid);
        return next(client);
    };
    EXPECT_EQ(rejoin(""), Verdicts{kWeak}) << "an unnamed network changes nothing";
    EXPECT_EQ(rejoin("cafe"), Verdicts{kGood});
    EXPECT_EQ(rejoin(kSsid), Verdicts{kWeak});
    destroy(client);
}

TEST_F(Agent, NotesEachResultInTheHostsLogBuffer) {
    // back() is read right after notify(), so the note has to be written before notify() returns.
    const auto noteOf = [&](IHuxAgent* agent, HuxResult result) {
        agent->notify(result);
        return host.reports.notes.back();
    };
    IHuxAgent* plain = addClient().agent;
    EXPECT_EQ(noteOf(plain, kGood),
              "ROW_voice overrides:: 2.4GHz high:1 2.4GHz low: 1 5GHz high: 1 5GHz low: 1 "
              "6GHz high: 1 6GHz low: 1Wifi is good");
    EXPECT_THAT(noteOf(plain, kDown), EndsWith("1Wifi is bad "));
    EXPECT_THAT(noteOf(plain, {WLAN_QUALITY_UNKNOWN, OrvHUXResultReason{20}}),
                EndsWith("1Wifi quality is unknown, reason is unknown"));

    // With a profile for the region in place the note names EU_voice in place of ROW_voice. The
    // pairs are high and low for 2.4, 5 and 6 GHz in that order, and without overrides each value
    // reads 1.
    device.write("/vendor/etc/orv/huxclient/EU/EU_voice.xml", DeviceFiles::profileText("voice"));
    IHuxAgent* tuned = init()->createHuxAgent("voice", host.timer, host.com,
                                              {{{-61, -71}, {-62, -72}, {-63, -73}}}, "EU");
    EXPECT_EQ(
        noteOf(tuned, kSlow),
        "EU_voice overrides:: 2.4GHz high:-61 2.4GHz low: -71 5GHz high: -62 5GHz low: -72 "
        "6GHz high: -63 6GHz low: -73Wifi is bad, because backhaul quality estimation failed");
    delete tuned;
}

TEST_F(Agent, TheHostMayReconnectFromInsideAVerdict) {
    Client& client = addClient();
    connect();
    client.take();
    // The signal is raised before the new access point is joined, so that the nested connection is
    // judged good. The nested verdicts must follow kWeak in order.
    client.onVerdict = [&](const HuxResult& verdict) {
        if (verdict != kWeak) return;
        host.wifiDown();
        world.setRssi(-50);
        host.wifiUp(kSsid, kOtherBssid);
    };
    world.setRssi(-90);
    EXPECT_EQ(next(client), (Verdicts{kWeak, kDisconnected, kDown, kGood}));

    // The other agent's sample gives this one its verdict at once.
    Client& quick = addClient("quick", {{"BQE_Disabled", true}});
    quick.take();
    quick.onVerdict = [&](const HuxResult& verdict) {
        if (verdict == kDisconnected) host.wifiUp(kSsid, kBssid);
    };
    // The controller is destroyed directly while the agent object stays. Its kDisconnected makes
    // the callback join again, and kGood must still arrive afterwards.
    static_cast<HuxAgent*>(quick.agent)->destroyHuxGenericController();
    EXPECT_EQ(next(quick), (Verdicts{kDisconnected, kGood}));
}

// One story, in which an agent is destroyed from inside the n-th thing that the host is told.
class Destruction : public LibraryTest, public testing::WithParamInterface<int> {
protected:
    // The steps bring a good, a weak, a good and a stalled link, then a disconnection, a slow link
    // and another disconnection. The flows are cleared before the second access point, so that its
    // backhaul alone decides there.
    void tellStory() {
        connect();
        world.setRssi(-90);
        runFor(kSettle);
        world.setRssi(-30);
        runFor(kSettle);
        world.setFlows(0, 4);
        runFor(kSettle);
        host.wifiDown();
        world.setFlows(0, 0);
        world.setBackhaul(1e6);
        connect(kOtherBssid);
        host.wifiDown();
    }

    // The same verdicts in a row count as one.
    static Verdicts changesIn(Verdicts verdicts) {
        // Repeats are merged before the inconclusive verdicts are dropped, so good, inconclusive,
        // good stays two entries.
        verdicts.erase(std::unique(verdicts.begin(), verdicts.end()), verdicts.end());
        std::erase(verdicts, kInconclusive);
        return verdicts;
    }
};

TEST_P(Destruction, IsNotNoticedByAnotherAgent) {
    Client& first = addClient("first");
    Client& second = addClient("second");
    // The parameter's parity picks the victim and its half is the number of calls let through.
    // With 5 the second client is destroyed in the third call.
    Client& victim = GetParam() % 2 == 0 ? first : second;
    Client& survivor = GetParam() % 2 == 0 ? second : first;

    int callsLeft = GetParam() / 2;
    // One counter runs over the verdicts of both clients and all messages. It stays at or below
    // zero after the first hit, so destroy() is called again and must accept a client that has
    // gone.
    const auto count = [&](const auto&) {
        // Also again from the reports that destruction itself makes.
        if (callsLeft-- <= 0) destroy(victim);
    };
    first.onVerdict = second.onVerdict = count;
    world.onMessage = count;
    tellStory();

    EXPECT_EQ(victim.agent, nullptr) << "the story has fewer calls than there are cases";
    EXPECT_EQ(changesIn(survivor.take()),
              (Verdicts{kGood, kWeak, kGood, kStalled, kDisconnected, kSlow, kDisconnected}));
}

// The 48 cases are 24 positions in the story for each of the two victims.
INSTANTIATE_TEST_SUITE_P(AtEveryCall, Destruction, testing::Range(0, 48));

TEST_F(Agent, NobodyIsToldGoodWhileADisconnectionIsGoingRound) {
    Client& first = addClient("first");
    Client& second = addClient("second");
    host.wifiUp(kSsid, kBssid);
    // The disconnection has to come while a download request is open, so that the answer raised
    // below has something to decide.
    ASSERT_TRUE(host.loop.runUntil([&] { return !sent<ActiveProbeRequest>().empty(); }, kSettle));

    // The first client's callback passes the download while the second has not yet heard of the
    // disconnection. A kGood must not slip in for either.
    first.onVerdict = [&](const HuxResult&) {
        host.raise(SRM_JRTT_RESULT_EVENT, OrvSrmJrttResultEventData{JRTT_STOP_AND_PASS});
    };
    host.wifiDown();
    EXPECT_EQ(first.take(), (Verdicts{kDisconnected, kDown}));
    EXPECT_EQ(second.take(), (Verdicts{kDisconnected, kDown}));
}

TEST_F(Agent, TheLastOneMayBeDestroyedFromInsideAnyMessage) {
    start();
    // The baselines are taken with the library started and no agent, so each round can show that
    // the last agent left no timer or listener behind.
    const size_t idleTimers = host.loop.timerCount();
    const size_t idleListeners = host.srm.listenerCount();
    char bssid[] = "02:00:00:00:01:00";
    for (const MessageId id : {REQUEST_CONNECTIVITY_CHECK, REQUEST_START_ACTIVE_PROBE,
                               REQUEST_STOP_ACTIVE_PROBE, REQUEST_POST_FINDINGS}) {
        SCOPED_TRACE(id);
        Client& client = addClient();
        world.onMessage = [&](const standin::Message& message) {
            if (message.id == id) destroy(client);
        };
        // Index 16 is the last digit. Each round joins a new access point, because a stored result
        // could otherwise answer without the awaited message.
        ++bssid[16];
        connect(bssid);
        EXPECT_EQ(client.take(), (Verdicts{kDisconnected, kDown}));
        EXPECT_EQ(host.loop.timerCount(), idleTimers);
        EXPECT_EQ(host.srm.listenerCount(), idleListeners);
        host.wifiDown();
        // The callback refers to this round's client and id, so it is removed before they go out
        // of scope.
        world.onMessage = nullptr;
    }
    Client& client = addClient();
    connect();
    EXPECT_EQ(client.take(), Verdicts{kGood});
}

TEST_F(Agent, MayBeDestroyedFromAVerdictThatComesWhileItStarts) {
    // Another agent has already judged the signal weak, which lets a verdict reach the new agent
    // while it is starting.
    addClient("other");
    world.setRssi(-90);
    connect();
    Client client;
    client.agent = init()->createHuxAgent("voice", host.timer, host.com);
    // The callback is set before attach() and startController(), because the verdict may come from
    // inside them.
    client.onVerdict = [&](const HuxResult& verdict) {
        if (verdict == kWeak) destroy(client);
    };
    client.agent->attach(&client);
    client.agent->startController();
    EXPECT_EQ(client.take(), (Verdicts{kWeak, kDisconnected, kDown}));
    world.setRssi(-50);
    EXPECT_THAT(next(client), IsEmpty());
}

}  // namespace
