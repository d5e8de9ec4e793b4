/*
 * Follows an agent with the internet profile, which asks the host for Wi-Fi or cellular data and
 * blacklists bad access points. told() turns the host's messages into short lines and empties the
 * list, so each expectation covers the time since the one before. Blacklisting needs a bad
 * verdict, a permission and working cellular data together, and the tests supply these in
 * different orders. The list given to the supplicant is checked beside the messages, as both must
 * agree when an access point is released or the agent is destroyed.
 */
#include "base/BrelUtils.h"
#include "support/LibraryTest.h"

namespace {

using testing::IsEmpty;

constexpr const char* kProfile = "profile-internet";

class InetAgent : public LibraryTest {
protected:
    using Lines = std::vector<std::string>;

    // The feature level and the policy are set before a test starts the library. The periods are
    // 600 s for the channel, 1200 s for the backhaul and 1800 s for the transport, and the tests
    // below count on them.
    InetAgent() {
        standin::setProperty(kFeatureProperty, "3");
        device.writePolicy(
            {{"T_BLACKLIST_CQE", 600}, {"T_BLACKLIST_BQE", 1200}, {"T_BLACKLIST_TQE", 1800}});
    }

    // The agent, after it has asked for the Wi-Fi.
    Client& contentClient() {
        Client& client = addClient(kProfile);
        connect();
        EXPECT_EQ(told(), Lines{"prefer wlan"});
        return client;
    }

    // The agent, after it has blacklisted kBssid for a weak signal.
    Client& blacklistingClient() {
        // The permission is given before the signal fades, so the weak verdict can lead straight
        // to the blacklist.
        Client& client = contentClient();
        client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
        fade();
        EXPECT_EQ(told(), (Lines{notice(1, 3), "prefer wwan"}));
        EXPECT_EQ(host.reports.blacklists, std::vector<OrvBssidSet>{{kBssid}});
        return client;
    }

    void fade() {
        world.setRssi(-98);
        runFor(kSettle);
    }

    // The text is the disallowed flag, the cause and the BSSID, so notice(1, 3) gives "1 3 "
    // followed by kBssid.
    static std::string notice(int disallowed, int cause, const std::string& bssid = kBssid) {
        return std::to_string(disallowed) + ' ' + std::to_string(cause) + ' ' + bssid;
    }

    // The agent's messages since the last call.
    Lines told() {
        // The exchange leaves the host's list empty before the first line is made. Messages of
        // other kinds are dropped without a line.
        Lines lines;
        for (const standin::Message& message : std::exchange(host.reports.messages, {})) {
            if (message.id == REQUEST_PREFER_NETWORK) {
                const bool wlan = message.as<PreferNetworkRequest>().rat == ORV_RAT_WLAN;
                lines.emplace_back(wlan ? "prefer wlan" : "prefer wwan");
            } else if (message.id == NOTIFY_ACCESS_POINT_STATE) {
                const auto state = message.as<AccessPointNotice>();
                lines.push_back(notice(state.disallowed, state.cause, state.bssid));
            } else if (message.id == NOTIFY_ANDSF_APPLIED) {
                lines.emplace_back("applied");
            }
        }
        return lines;
    }
};

TEST_F(InetAgent, JudgesOnlyWhileTheUserAndTheHostAllowIt) {
    start();
    host.wifiUp(kSsid, kBssid);
    IHuxAgent* agent = init()->createHuxAgent(kProfile, host.timer, host.com);
    runFor(kSettle);
    EXPECT_EQ(told(), Lines{"prefer wlan"}) << "it starts by itself";

    // With the user's switch off, a new connection and a weak signal must not leave a single state
    // machine line in the log.
    host.resources.userEnabledHux = false;
    connect();
    fade();
    EXPECT_EQ(logged("already in") + logged("Trigger"), 0U);

    world.setRssi(-50);
    host.resources.userEnabledHux = true;
    // Here the host forbids it and the user allows it. The change takes effect with the status
    // event, and an hour must then pass without a message.
    host.resources.wlan.internetAgentAllowed = 0;
    host.raiseWifiStatus(SRM_WLAN_FAMILY_STATUS_EVENT);
    runFor(1h);
    EXPECT_THAT(told(), IsEmpty());

    host.resources.wlan.internetAgentAllowed = 1;
    host.raiseWifiStatus(SRM_WLAN_FAMILY_STATUS_EVENT);
    runFor(kSettle);
    EXPECT_EQ(told(), Lines{"prefer wlan"});
    init()->destroyHuxAgent(agent);
}

TEST_F(InetAgent, WithoutPermissionAnAccessPointOnlyWaitsOutItsPeriod) {
    Client& client = addClient(kProfile);
    host.associate(kSsid, kBssid);
    // Each verdict is paired with the period it starts. Congested and inconclusive links use the
    // same 600 s as a weak one.
    const std::pair<HuxResult, std::chrono::seconds> cases[] = {{kWeak, 600s},
                                                                {kCongested, 600s},
                                                                {kInconclusive, 600s},
                                                                {kSlow, 1200s},
                                                                {kStalled, 1800s}};
    for (auto [verdict, period] : cases) {
        client.agent->notify(verdict);
        runFor(period - 1ms);
        // A repeated verdict one millisecond before the end must not start the period again. For
        // 600 s the notice is due at exactly 600 s after the first verdict.
        client.agent->notify(verdict);
        EXPECT_THAT(told(), IsEmpty());
        runFor(1ms);
        EXPECT_EQ(told(), (Lines{notice(0, 4), "prefer wlan"}));
    }
    // Good quality starts no period even when its reason names a low signal, so the quality
    // decides and not the reason.
    for (HuxResult harmless :
         {kDown, kDisconnected, HuxResult{WLAN_QUALITY_GOOD, REASON_LOW_RSSI}}) {
        client.agent->notify(harmless);
    }
    host.wifiDown();
    // Without an access point there is nothing to wait for, so even a weak verdict brings no
    // notice.
    HuxResult ofNoAccessPoint = kWeak;
    client.agent->notify(ofNoAccessPoint);
    runFor(1h);
    EXPECT_THAT(told(), IsEmpty());
    EXPECT_THAT(host.reports.blacklists, testing::Each(IsEmpty()));
    EXPECT_THAT(client.verdicts, IsEmpty());
}

TEST_F(InetAgent, EachBlacklistedAccessPointIsReleasedInItsOwnTime) {
    Client& client = blacklistingClient();
    host.wifiDown();
    // The first permission was used up by kBssid, so kOtherBssid needs another one.
    client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
    connect(kOtherBssid);
    EXPECT_EQ(told(), (Lines{notice(1, 3), notice(1, 3, kOtherBssid), "prefer wwan"}));

    // Together with the time already spent, 510 s end the 600 s of kBssid, while those of
    // kOtherBssid are still running.
    runFor(510s);
    EXPECT_EQ(told(), (Lines{notice(0, 4), "prefer wlan"}));
    EXPECT_EQ(host.reports.blacklists.back(), OrvBssidSet{kOtherBssid});

    // The signal improves before kOtherBssid is released, otherwise the new test could blacklist
    // it again.
    world.setRssi(-50);
    runFor(2 * kSettle);
    EXPECT_THAT(host.reports.blacklists.back(), IsEmpty());
    EXPECT_THAT(told(), testing::UnorderedElementsAre(notice(0, 4, kOtherBssid), "prefer wlan",
                                                      "prefer wlan"))
        << "one for the release, one for the new test";
}

TEST_F(InetAgent, BlacklistsOnlyWhileCellularDataCanTakeOver) {
    Client& client = blacklistingClient();
    // Losing mobile data and losing mobile service must have the same effect: the access point is
    // released and the Wi-Fi is wanted again.
    for (const auto turn : {&standin::Host::setMobileData, &standin::Host::setMobileService}) {
        (host.*turn)(false);
        EXPECT_EQ(told(), (Lines{notice(0, 4), "prefer wlan"}));
        EXPECT_THAT(host.reports.blacklists.back(), IsEmpty());

        // A permission given while cellular is off is kept. It takes effect when cellular returns,
        // with no new drop of the signal needed.
        client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
        runFor(kSettle);
        EXPECT_THAT(told(), IsEmpty());

        (host.*turn)(true);
        EXPECT_EQ(told(), (Lines{notice(1, 3), "prefer wwan"}));
    }
    // The last permission was spent at the end of the loop, so turning data off and on again must
    // not blacklist anything.
    host.setMobileData(false);
    told();
    host.setMobileData(true);
    EXPECT_THAT(told(), IsEmpty()) << "a permission is used up";
}

TEST_F(InetAgent, APermissionGivenAheadWaitsForAnAccessPointToBlacklist) {
    Client& client = contentClient();
    client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
    // Reports of working service must not use up the permission while no access point has been
    // judged bad.
    host.setMobileService(true);
    host.setMobileService(true);
    EXPECT_THAT(told(), IsEmpty());

    fade();
    EXPECT_EQ(told(), (Lines{notice(1, 3), "prefer wwan"}));
}

TEST_F(InetAgent, StaysOnTheWifiWhenItCannotBlacklist) {
    host.setMobileService(false);
    Client& client = contentClient();
    // A refusal for quota keeps the agent on the Wi-Fi. The weak signal brings no message, and the
    // return of the service brings another request for WLAN.
    client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_QUOTA_REACHED);
    fade();
    EXPECT_THAT(told(), IsEmpty());
    host.setMobileService(true);
    EXPECT_EQ(told(), Lines{"prefer wlan"});

    client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
    // Once the supplicant stops answering, neither a notice nor a request for cellular data may go
    // out.
    host.radio.supplicantAnswers = false;
    host.setMobileService(true);
    EXPECT_THAT(told(), IsEmpty());
}

TEST_F(InetAgent, ReadsItsProfileAgainWhenTheAndsfStoreIsReplaced) {
    addClient(kProfile);
    device.writeProfile(kProfile, {{"CQETimer", 0}});
    host.raise(SRM_ANDSF_REPLACED_EVENT);
    EXPECT_EQ(told(), (Lines{"applied", "applied"})) << "the policy's and the agent's";

    // A profile that cannot be parsed brings just one "applied", and the agent keeps working, as
    // its request for WLAN after the next connection shows.
    device.write(DeviceFiles::profilePath(kProfile), "<broken");
    host.raise(SRM_ANDSF_REPLACED_EVENT);
    EXPECT_EQ(told(), Lines{"applied"});

    world.setRssi(-98);
    connect();
    EXPECT_EQ(told(), Lines{"prefer wlan"});
}

TEST_F(InetAgent, ReleasesEverythingWhenDestroyedEvenFromItsOwnMessage) {
    Client& client = contentClient();
    client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
    world.onMessage = [&](const standin::Message& message) {
        if (message.id != NOTIFY_ACCESS_POINT_STATE) return;
        // Destruction sends a notice of its own with another cause, so the test on the cause keeps
        // destroy() from being called again from there.
        if (message.as<AccessPointNotice>().cause == WIFI_DISABLE_BLACKLISTED) destroy(client);
    };
    fade();
    runFor(1h);
    // No request for cellular data may follow, since the agent ended inside its own blacklisting
    // notice.
    EXPECT_EQ(told(), (Lines{notice(1, 3), notice(1, 5, " ")}));
    EXPECT_THAT(host.reports.blacklists.back(), IsEmpty());
    EXPECT_EQ(client.take(), (Verdicts{kDisconnected, kDown}));
}

TEST_F(InetAgent, MayBeDestroyedWhileTheSupplicantIsTold) {
    Client& client = contentClient();
    client.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
    host.onBlacklist = [&](const OrvBssidSet& bssids) {
        // Destruction hands over an empty list, which must not lead to a second destroy().
        if (!bssids.empty()) destroy(client);
    };
    fade();
    // The agent ends before it could announce the blacklisting, so the closing notice with a blank
    // BSSID is the one message left.
    EXPECT_EQ(told(), Lines{notice(1, 5, " ")});
}

TEST_F(InetAgent, OneWithoutAProfileIsFreedSilently) {
    Client& other = addClient();
    device.write(DeviceFiles::profilePath(kProfile), "<broken");
    // Neither a broken nor a missing profile yields an agent. The failed attempts must add no
    // feature state, message or blacklist and must not disturb the other agent.
    EXPECT_EQ(init()->createHuxAgent(kProfile, host.timer, host.com), nullptr);
    EXPECT_EQ(init()->createHuxAgent("missing", host.timer, host.com), nullptr);
    EXPECT_EQ(host.reports.featureStates.size(), 1U);
    EXPECT_THAT(told(), IsEmpty());
    EXPECT_THAT(host.reports.blacklists, IsEmpty());
    connect();
    EXPECT_EQ(other.take(), Verdicts{kGood});
}

}  // namespace
