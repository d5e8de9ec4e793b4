#pragma once

#include <list>

#include "SimulatedWorld.h"
#include "factory/HuxFactory.h"
#include "support/DeviceFiles.h"
#include "support/HostTest.h"

void PrintTo(const HuxResult& result, std::ostream* out);

// The whole library as a host drives it, on the example device in a simulated world.
class LibraryTest : public virtual HostTest {
protected:
    using Verdicts = std::vector<HuxResult>;

    static constexpr HuxResult kGood{WLAN_QUALITY_GOOD, REASON_NONE};
    static constexpr HuxResult kDisconnected{WLAN_QUALITY_BAD, REASON_DISCONNECTED};
    static constexpr HuxResult kDown{WLAN_QUALITY_BAD, REASON_NONE};
    static constexpr HuxResult kWeak{WLAN_QUALITY_BAD, REASON_LOW_RSSI};
    static constexpr HuxResult kCongested{WLAN_QUALITY_BAD, REASON_CONGESTED};
    static constexpr HuxResult kInconclusive{WLAN_QUALITY_BAD, REASON_INCONCLUSIVE_RSSI};
    static constexpr HuxResult kSlow{WLAN_QUALITY_BAD, REASON_BQE_FAILED};
    static constexpr HuxResult kStalled{WLAN_QUALITY_BAD, REASON_TQE_FAILED};

    // Long enough for any test of an access point to end, and for any average to follow a change.
    static constexpr std::chrono::seconds kSettle{60};

    // An agent and its observer.
    struct Client : HuxObserver {
        void update(HuxResult& result) override;
        // The verdicts since the last call.
        Verdicts take() { return std::exchange(verdicts, {}); }

        IHuxAgent* agent = nullptr;  // null once destroyHuxAgent has returned
        Verdicts verdicts;
        std::function<void(const HuxResult&)> onVerdict;
    };

    explicit LibraryTest(SimulatedWorld::Netlink netlink = SimulatedWorld::Netlink::kSimulated);
    ~LibraryTest() override;

    // Calls createHux, which does nothing once it has completed.
    HuxFactory& start();
    // Writes the profile, then creates the agent, attaches to it and starts it.
    Client& addClient(const std::string& profile = "voice", const XmlChanges& changes = {});
    static void destroy(Client& client);

    // Joins an access point and lets it be judged.
    void connect(const char* bssid = kBssid);
    // The verdicts that `client` hears in the next kSettle.
    Verdicts next(Client& client);

    DeviceFiles device{pathOf("")};
    SimulatedWorld world;

private:
    std::list<Client> mClients;
};
