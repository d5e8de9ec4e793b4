#pragma once

#include <list>
#include <map>
#include <optional>

#include "HuxObserver.h"
#include "policy/OrvPolicyConfig.h"
#include "simulation/Journal.h"

// Holds every agent to two promises.
//
// It is never told good while the Wi-Fi is down.
//
// It gets a verdict within kPatience of a usable association, or of its own creation during one.
// Usable means that the Wi-Fi is connected, that its BSSID has been announced and that the radio
// can be read; no server has to answer and no file has to be sound. The time starts again only with
// another access point, and while a portal is waited for (see excuseEstimations). The same holds
// for the test that follows a ban for slowness, and for a channel that has recovered.
class Referee {
public:
    using Time = std::chrono::nanoseconds;
    // How often each kind of verdict ended a wait.
    using Tally = std::map<OrvHUXResultReason, unsigned>;

    static constexpr std::chrono::minutes kPatience{2};

    struct Client {
        std::string name;
        bool steersInternet;
        bool needsEstimation;
        bool isGone = false;
        bool isChannelBad = false;
        std::optional<Time> blacklistedAt;
        std::optional<Time> owedSince;
    };

    Referee(Journal& journal, Tally& tally) : mJournal(journal), mTally(tally) {}

    Client& admit(Client client) {
        owe(mClients.emplace_back(std::move(client)));
        return mClients.back();
    }

    void dismiss(Client& client) {
        checkDeadlines();
        client.owedSince.reset();
        client.isGone = true;
    }

    // Each of these is called before the library hears of the change.
    void connected(bool userAllowsSteering) {
        mConnected = true;
        mUserAllowsSteering = userAllowsSteering;
        for (Client& client : mClients) owe(client);
    }

    void disconnected() {
        checkDeadlines();
        mConnected = false;
        for (Client& client : mClients) {
            client.owedSince.reset();
            client.isChannelBad = false;
        }
    }

    // For a new access point, and for one that has become usable or has ceased to be.
    void restart(bool usable) {
        checkDeadlines();
        mUsable = usable;
        for (Client& client : mClients) postpone(client);
    }

    // With ICD_Disabled an estimation waits for as long as the HTTP check fails. Each such failure
    // buys time once, so the library still has to keep checking.
    void excuseEstimations() {
        checkDeadlines();
        for (Client& client : mClients) {
            if (client.needsEstimation) postpone(client);
        }
    }

    // The channel is flawless from now on.
    void channelRecovered() {
        for (Client& client : mClients) {
            if (client.isChannelBad && !client.owedSince) owe(client);
        }
    }

    void hear(Client& client, const HuxResult& result) {
        checkDeadlines();
        const bool good = result.quality == WLAN_QUALITY_GOOD;
        mJournal.note(client.name, good ? "is told good" : "is told bad", result.reason);
        if (client.isGone) mJournal.fail(client.name, "had been destroyed");
        if (good && !mConnected) mJournal.fail("the Wi-Fi is down");
        if (!mConnected || isFarewell(client, result)) return;

        if (std::exchange(client.owedSince, std::nullopt)) ++mTally[result.reason];
        // A channel ban is reported twice, and the first report may have led to blacklisting.
        const Time now = standin::timeSinceBoot();
        if (!good && result.reason == REASON_NONE) client.blacklistedAt = now;
        client.isChannelBad = result.reason >= REASON_LOW_RSSI &&
                              result.reason <= REASON_INCONCLUSIVE_RSSI &&
                              client.blacklistedAt != now;
        if (result.reason == REASON_BQE_FAILED) {
            owe(client, std::chrono::seconds(activeModulesConfiguration()->ifMgr.T_BLACKLIST_BQE));
        }
    }

    void checkDeadlines() {
        for (Client& client : mClients) {
            if (!mUsable || !client.owedSince) continue;
            if (standin::timeSinceBoot() <= *client.owedSince + kPatience) continue;
            mJournal.fail(client.name, "has waited too long for a verdict");
            client.owedSince.reset();
        }
    }

private:
    // Bad for no reason ends a controller. Only the internet agent also concludes it by itself,
    // when it blacklists.
    static bool isFarewell(const Client& client, const HuxResult& result) {
        return result.reason == REASON_DISCONNECTED ||
               (result == HuxResult{WLAN_QUALITY_BAD, REASON_NONE} && !client.steersInternet);
    }

    void owe(Client& client, Time after = {}) const {
        if (!mConnected || client.isGone || (client.steersInternet && !mUserAllowsSteering)) return;
        client.owedSince = standin::timeSinceBoot() + after;
    }

    static void postpone(Client& client) {
        if (!client.owedSince) return;
        client.owedSince = std::max(*client.owedSince, standin::timeSinceBoot());
    }

    Journal& mJournal;
    Tally& mTally;
    std::list<Client> mClients;
    bool mConnected = false;
    bool mUsable = false;
    bool mUserAllowsSteering = true;
};
