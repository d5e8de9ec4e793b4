#include <arpa/inet.h>
#include <linux/if.h>

#include "NetlinkBuilder.h"
#include "policy/OrvPolicyConfig.h"
#include "selection/BrelInterfaceManager.h"
#include "support/DeviceFiles.h"
#include "support/HostTest.h"

namespace {

using standin::Bytes;
using standin::bytesOf;
using standin::Host;
using standin::NetlinkBuilder;
using testing::ElementsAre;
using testing::IsEmpty;

// The one interface that every machine has stands in for the Wi-Fi's.
constexpr const char* kWifiName = "lo";
constexpr uint32_t kWifi = 1;
constexpr uint32_t kOther = 70'000;
constexpr uint8_t kLocalTable = 97;

uint8_t familyOf(const char* text) {
    return std::strchr(text, ':') ? AF_INET6 : AF_INET;
}

template <typename Address>
Address parsed(const char* text) {
    Address address{};
    EXPECT_EQ(inet_pton(familyOf(text), text, &address), 1) << text;
    return address;
}

Bytes addressBytes(const char* text) {
    return familyOf(text) == AF_INET ? bytesOf(parsed<in_addr>(text))
                                     : bytesOf(parsed<in6_addr>(text));
}

Bytes address(uint16_t type, const char* text, uint32_t index = kOther) {
    return NetlinkBuilder()
        .message(type, ifaddrmsg{.ifa_family = familyOf(text), .ifa_index = index})
        .rawAttribute(IFA_ADDRESS, addressBytes(text))
        .bytes();
}

struct Route {
    const char* dest;
    uint8_t length;
    uint32_t device = kOther;
    uint8_t table = kLocalTable;
    uint8_t kind = RTN_UNICAST;
    uint32_t priority = 0;  // as the kernel's IPv4 messages, which give none for 0
    uint16_t flags = 0;     // NLM_F_REPLACE when the route takes the place of another
};

Bytes route(uint16_t type, const Route& route) {
    NetlinkBuilder message;
    message
        .message(type, rtmsg{.rtm_family = familyOf(route.dest),
                             .rtm_dst_len = route.length,
                             .rtm_table = route.table,
                             .rtm_type = route.kind})
        .flags(route.flags)
        .attribute(RTA_OIF, route.device)
        .rawAttribute(RTA_DST, addressBytes(route.dest));
    if (route.priority != 0) message.attribute(RTA_PRIORITY, route.priority);
    return message.bytes();
}

Bytes link(uint32_t index, unsigned flags, uint16_t type = RTM_NEWLINK) {
    return NetlinkBuilder()
        .message(type, ifinfomsg{.ifi_index = static_cast<int>(index), .ifi_flags = flags})
        .textAttribute(IFLA_IFNAME, "any")
        .bytes();
}

// What the kernel says of a link that is up, with and without its carrier.
constexpr unsigned kConnected = IFF_UP | IFF_LOWER_UP;
constexpr unsigned kNoCarrier = IFF_UP;

class InterfaceManager : public HostTest {
protected:
    InterfaceManager() {
        host.resources.wifiInterface = kWifiName;
        host.netlink = [this](int, std::span<const uint8_t> request) {
            requests.emplace_back(request.begin(), request.end());
            return Bytes();
        };
        DeviceFiles(pathOf(""))
            .writePolicy(
                {{"T_BLACKLIST_BQE", 60}, {"T_BLACKLIST_ICD", 120}, {"T_BLACKLIST_TQE", 600}});
        policy->initialize(&host.com);
        manager.emplace(host.timer, host.com, socket);
        manager->InitializeLinks(nullptr, policy);
    }

    void receive(Bytes message) {
        BrelInterfaceManager::HandleNlMsg(&*manager, reinterpret_cast<nlmsghdr*>(message.data()),
                                          message.size());
    }

    std::vector<std::string> addressesOf(uint32_t index) const {
        std::vector<std::string> texts;
        BrelAddressTable table = manager->getInterfaceAddrs();
        for (const auto& held : table[index]) texts.push_back(held.addr.toString());
        return texts;
    }

    unsigned deviceFor(const char* dest) const {
        const BrelRouteTable& routes = manager->getRouteTable();
        return familyOf(dest) == AF_INET ? routes.DoRoute(parsed<in_addr>(dest))
                                         : routes.DoRoute(parsed<in6_addr>(dest));
    }

    // Whether the Wi-Fi has an IPv4 and an IPv6 default route.
    std::pair<bool, bool> wlanDefaultRoutes() const {
        return {manager->IsWlanDefRouteExist(AF_INET), manager->IsWlanDefRouteExist(AF_INET6)};
    }

    std::string bssid() const {
        std::string text = "no entry";
        manager->getBSSIDFromDevId(kWifi, text);
        return text;
    }

    void disable(const char* accessPoint,
                 BrelInterfaceManagerWifiDisableCause cause = WIFI_DISABLE_BQE) {
        host.wifiUp(kSsid, accessPoint);
        manager->WlanBssidDisable(kWifi, cause);
    }

    OrvBssidSet disabled() const {
        return host.reports.blacklists.empty() ? OrvBssidSet() : host.reports.blacklists.back();
    }

    std::vector<Bytes> requests;
    BrelNetlinkSocket socket{NETLINK_ROUTE, 0, false};
    std::shared_ptr<OrvPolicyConfig> policy = OrvPolicyConfig::getSharedInstance();
    std::optional<BrelInterfaceManager> manager;
};

TEST_F(InterfaceManager, AsksForAllAddressesAndThenAllRoutes) {
    const auto request = [](uint8_t type, uint8_t sequence) {
        return Bytes{24, 0, 0, 0, type, 0, 1,    3, sequence, 0,   0,   0,
                     0,  0, 0, 0, 0,    0, 0x81, 0, 255,      255, 255, 255};
    };
    EXPECT_THAT(requests, ElementsAre(request(RTM_GETADDR, 1), request(RTM_GETROUTE, 2)));
}

TEST_F(InterfaceManager, ASecondOneStaysEmptyAndLeavesTheFirstInPlace) {
    EXPECT_EQ(BrelInterfaceManager(host.timer, host.com, socket).getWlanLinkManager(), nullptr);
    EXPECT_EQ(BrelInterfaceManager::getInstance(), &*manager);
    manager.reset();
    EXPECT_EQ(BrelInterfaceManager::getInstance(), nullptr);
}

TEST_F(InterfaceManager, KeepsEachAddressOnceAndNoLoopback) {
    for (const char* text : {"2001:db8::7", "10.0.0.7", "10.0.0.7", "10.0.0.8", "127.0.0.2", "::1",
                             "::ffff:127.0.0.1"}) {
        receive(address(RTM_NEWADDR, text));
    }
    receive(address(RTM_DELADDR, "10.0.0.8"));

    EXPECT_THAT(addressesOf(kOther), ElementsAre("10.0.0.7:0", "2001:db8::7:0"));
    uint32_t index = 0;
    EXPECT_TRUE(manager->getDevIdForRat(ORV_RAT_OTHER, index));
    EXPECT_EQ(index, kOther);
}

TEST_F(InterfaceManager, TheFirstKeptRouteThatMatchesDecides) {
    const Route routes[] = {
        {"10.1.0.0", 16, 7},
        {"10.0.0.0", 8, 5},
        {"10.0.0.0", 8, 6},
        {"172.16.0.0", 12, 8, 99},
        {"192.0.2.9", 32, 9, 98, RTN_LOCAL},
        {"2001:db8:10::", 44, 10},
        {"2001:db8:ff::100", 120, 11},
        {"11.0.0.0", 8, 12, RT_TABLE_MAIN},
        {"12.0.0.0", 8, 13, kLocalTable, RTN_UNREACHABLE},
        {"13.0.0.0", 33, 14},
        {"0.0.0.0", 0, kWifi},
    };
    const std::pair<const char*, unsigned> cases[] = {
        {"10.1.2.3", 5},        {"172.31.255.255", 8},    {"172.32.0.0", 0},
        {"192.0.2.9", 9},       {"192.0.2.8", 0},         {"2001:db8:1f::1", 10},
        {"2001:db8:20::1", 0},  {"2001:db8:ff::1ff", 11}, {"2001:db8:ff::200", 0},
        {"::ffff:10.1.2.3", 0}, {"11.0.0.1", 0},          {"12.0.0.1", 0},
        {"13.0.0.0", 0},
    };
    for (const Route& added : routes) receive(route(RTM_NEWROUTE, added));
    for (const auto& [dest, device] : cases) EXPECT_EQ(deviceFor(dest), device) << dest;

    receive(route(RTM_DELROUTE, {"10.0.0.0", 8, 99}));
    EXPECT_EQ(deviceFor("10.1.2.3"), 7U);
}

TEST_F(InterfaceManager, CountsTheDefaultRoutesOfTheWifiAlone) {
    receive(route(RTM_NEWROUTE, {"::", 0, kOther}));
    receive(route(RTM_NEWROUTE, {"0.0.0.0", 0, kWifi}));
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(true, false));

    receive(route(RTM_DELROUTE, {"0.0.0.0", 0, kWifi}));
    receive(route(RTM_DELROUTE, {"0.0.0.0", 0, kWifi}));
    receive(route(RTM_NEWROUTE, {"::", 0, kWifi}));
    receive(link(kWifi, kConnected));
    receive(link(kOther, 0));
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(false, true));
    EXPECT_EQ(deviceFor("2001:db8::1"), kWifi);

    receive(link(kWifi, kNoCarrier));
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(false, false));
    EXPECT_EQ(deviceFor("2001:db8::1"), kWifi) << "the kernel keeps it";
}

// A change or a replacement announces the route again; the kernel tells routes apart by table
// and priority.
TEST_F(InterfaceManager, CountsEachDefaultRouteOnceHoweverOftenItIsAnnounced) {
    const Route local{"0.0.0.0", 0, kWifi};
    const Route legacy{"0.0.0.0", 0, kWifi, 98};
    const Route secondPriority{.dest = "0.0.0.0", .length = 0, .device = kWifi, .priority = 10};
    const Route local6{.dest = "::", .length = 0, .device = kWifi, .priority = 1024};
    for (const Route& announced : {local, local, legacy, secondPriority, local6, local6}) {
        receive(route(RTM_NEWROUTE, announced));
    }

    for (const Route& deleted : {local, local6, local6, secondPriority}) {
        receive(route(RTM_DELROUTE, deleted));
    }
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(true, false)) << "the legacy table's is left";

    receive(route(RTM_DELROUTE, legacy));
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(false, false));
}

TEST_F(InterfaceManager, ADefaultRouteMovedToAnotherDeviceIsNoLongerTheWifis) {
    receive(route(RTM_NEWROUTE, {"0.0.0.0", 0, kWifi}));
    receive(route(RTM_NEWROUTE, {"0.0.0.0", 0, kOther}));
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(true, false)) << "appended beside it";

    receive(route(RTM_NEWROUTE,
                  {.dest = "0.0.0.0", .length = 0, .device = kOther, .flags = NLM_F_REPLACE}));
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(false, false));
}

TEST_F(InterfaceManager, ALinkThatIsSetDownOrDeletedTakesItsRoutesWithIt) {
    const Route routes[] = {
        {"10.0.0.0", 8, kOther},
        {"2001:db8::", 32, kOther},
        {"11.0.0.0", 8, kWifi},
        {"0.0.0.0", 0, kWifi},
    };
    for (const Route& added : routes) receive(route(RTM_NEWROUTE, added));

    receive(link(kOther, kNoCarrier));
    EXPECT_EQ(deviceFor("10.0.0.1"), kOther) << "the kernel keeps it";
    receive(link(kOther, 0));
    EXPECT_EQ(deviceFor("10.0.0.1"), 0U);
    EXPECT_EQ(deviceFor("2001:db8::1"), 0U);
    EXPECT_EQ(deviceFor("11.0.0.1"), kWifi);
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(true, false));

    // Its deletion can be the first that is heard of it.
    receive(link(kWifi, 0, RTM_DELLINK));
    EXPECT_EQ(deviceFor("11.0.0.1"), 0U);
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(false, false));
}

// The kernel drops them without a word. An address that only the host has named is not one of
// the kernel's, and a loopback address is.
TEST_F(InterfaceManager, ALinkThatLosesItsLastIpv4AddressLosesItsIpv4Routes) {
    host.wifiUp(kSsid, kBssid);
    for (const char* text : {"10.0.0.7", "10.0.0.7", "127.0.0.2", "2001:db8::7"}) {
        receive(address(RTM_NEWADDR, text, kWifi));
    }
    receive(address(RTM_NEWADDR, "10.0.0.9"));
    const Route routes[] = {
        {"11.0.0.0", 8, kWifi},
        {"0.0.0.0", 0, kWifi},
        {"2001:db8::", 32, kWifi},
        {"12.0.0.0", 8, kOther},
    };
    for (const Route& added : routes) receive(route(RTM_NEWROUTE, added));

    for (const char* text : {"10.0.0.7", "2001:db8::7"}) {
        receive(address(RTM_DELADDR, text, kWifi));
    }
    EXPECT_EQ(deviceFor("11.0.0.1"), kWifi) << "its loopback address is left";
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(true, false));

    receive(address(RTM_DELADDR, "127.0.0.2", kWifi));
    EXPECT_EQ(deviceFor("11.0.0.1"), 0U);
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(false, false));
    EXPECT_EQ(deviceFor("2001:db8::1"), kWifi);
    EXPECT_EQ(deviceFor("12.0.0.1"), kOther);
    EXPECT_THAT(addressesOf(kWifi), ElementsAre(std::string(Host::kWifiAddress) + ":0"));

    // An IPv6 default route stays counted. It matches every address, so it comes last.
    receive(address(RTM_NEWADDR, "10.0.0.7", kWifi));
    receive(route(RTM_NEWROUTE, {"0.0.0.0", 0, kWifi}));
    receive(route(RTM_NEWROUTE, {"::", 0, kWifi}));
    receive(address(RTM_DELADDR, "10.0.0.7", kWifi));
    EXPECT_EQ(wlanDefaultRoutes(), std::pair(false, true));
}

TEST_F(InterfaceManager, RefusesWhateverIsCutShort) {
    BrelInterfaceManager::HandleNlMsg(&*manager, nullptr, 0);
    for (const Bytes& whole :
         {address(RTM_NEWADDR, "10.0.0.7"), address(RTM_NEWADDR, "2001:db8::7"),
          route(RTM_NEWROUTE, {"2001:db8::", 32}), link(kWifi, 0)}) {
        for (size_t length = 0; length < whole.size(); ++length) {
            receive(Bytes(whole.begin(), whole.begin() + length));
        }
    }
    receive(NetlinkBuilder()
                .message(RTM_NEWADDR, ifaddrmsg{.ifa_family = AF_INET6, .ifa_index = kOther})
                .attribute(IFA_ADDRESS, parsed<in_addr>("32.1.13.184"))
                .bytes());
    receive(NetlinkBuilder()
                .message(RTM_NEWROUTE, rtmsg{AF_INET6, 32, 0, 0, kLocalTable, 0, 0, RTN_UNICAST})
                .attribute(RTA_OIF, kOther)
                .attribute(RTA_DST, parsed<in_addr>("32.1.13.184"))
                .bytes());

    EXPECT_THAT(addressesOf(kOther), IsEmpty());
    EXPECT_EQ(deviceFor("2001:db8::1"), 0U);
    EXPECT_EQ(deviceFor("::2"), 0U);
}

TEST_F(InterfaceManager, TheWifisEntryHoldsTheCurrentAccessPointAcrossClaims) {
    host.wifiUp(kSsid, kBssid);
    receive(address(RTM_NEWADDR, "10.0.0.7"));
    EXPECT_EQ(bssid(), kBssid);
    EXPECT_EQ(manager->getSSID(), kSsid);

    const std::string endless(100, 'f');
    host.raise(
        SRM_WLAN_STATUS_CHANGE_EVENT,
        OrvSrmNetworkStatusEventData{NETWORK_CONNECTED, nullptr, endless.c_str(), kWifiName});
    EXPECT_EQ(bssid(), endless.substr(0, ORV_BSSID_SIZE - 1));
    EXPECT_EQ(manager->getSSID(), "");
}

TEST_F(InterfaceManager, AnUpEventThatNamesNoAccessPointKeepsTheCurrentOne) {
    host.wifiUp(kSsid, kBssid);
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        host.raise(SRM_WLAN_STATUS_CHANGE_EVENT,
                   OrvSrmNetworkStatusEventData{NETWORK_CONNECTED, "other", none, kWifiName});
    }
    EXPECT_EQ(bssid(), kBssid);
    EXPECT_EQ(manager->getSSID(), kSsid);

    manager->WlanBssidDisable(kWifi, WIFI_DISABLE_BQE);
    EXPECT_THAT(disabled(), ElementsAre(kBssid));
}

TEST_F(InterfaceManager, ADownEventThatNamesNoAccessPointSaysSo) {
    for (const char* bssid : {static_cast<const char*>(nullptr), "", kBssid}) {
        host.raise(SRM_WLAN_STATUS_CHANGE_EVENT,
                   OrvSrmNetworkStatusEventData{NETWORK_DISCONNECTED, kSsid, bssid, kWifiName});
    }
    EXPECT_EQ(logged("HandleNetworkStatusDownEvent. BSSID is empty"), 2U);
}

TEST_F(InterfaceManager, EventsThatNameNoInterfaceChangeNothing) {
    for (const SrmEvent event : {SRM_WLAN_STATUS_CHANGE_EVENT, SRM_WWAN_STATUS_CHANGE_EVENT,
                                 SRM_WLAN_FAMILY_STATUS_EVENT}) {
        host.raise(event);
        for (const char* name : {static_cast<const char*>(nullptr), "", "absent0"}) {
            host.raise(event, OrvSrmNetworkStatusEventData{NETWORK_CONNECTED, kSsid, kBssid, name});
        }
    }
    host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT);
    host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT, _FwmarkInfo{ORV_RAT_UNSET, 5});
    manager->NotifyNAPIUpdate(kWifi, {});
    manager->InterfaceAvailable(kWifi);
    manager->InterfaceUnAvailable({}, kWifi);

    uint32_t index = 0;
    EXPECT_FALSE(manager->getDevIdForRat(ORV_RAT_WWAN, index));
    EXPECT_EQ(manager->getFwmark(ORV_RAT_UNSET), BrelInterfaceManager::kNoNetId);
    EXPECT_THAT(host.reports.messages, IsEmpty());
}

TEST_F(InterfaceManager, AnnouncesTheWifisFamilyUnlessTheUserHasSwitchedOff) {
    std::vector<uint32_t> families;
    const auto note = [](BrelInterfaceManagerEvent_e, const void* family, void* heard) {
        static_cast<std::vector<uint32_t>*>(heard)->push_back(
            *static_cast<const uint32_t*>(family));
    };
    manager->regEventCallback(BREL_IF_MGR_CONNECTED_FAM_UPDATE, note, &families);

    host.wifiUp(kSsid, kBssid);
    host.wifiDown();
    EXPECT_THAT(addressesOf(kWifi), IsEmpty());
    host.resources.userEnabledHux = false;
    host.wifiUp(kSsid, kBssid);

    EXPECT_THAT(families, ElementsAre(AF_INET, AF_UNSPEC));
    EXPECT_THAT(addressesOf(kWifi), ElementsAre("192.0.2.2:0"));
}

TEST_F(InterfaceManager, DisablesAnAccessPointForTheTimeOfItsCause) {
    const std::pair<BrelInterfaceManagerWifiDisableCause, std::chrono::seconds> cases[] = {
        {WIFI_DISABLE_BQE, 60s},
        {WIFI_DISABLE_ICD, 120s},
        {WIFI_DISABLE_TQE, 600s},
        {WIFI_DISABLE_PURGED, 1s},
    };
    for (const auto& [cause, time] : cases) {
        disable(kBssid, cause);
        runFor(time - 1ms);
        disable(kBssid, cause);
        EXPECT_THAT(disabled(), ElementsAre(kBssid)) << cause;
        runFor(1ms);
        EXPECT_THAT(disabled(), IsEmpty()) << cause;
        EXPECT_EQ(host.loop.timerCount(), 0U);
    }
}

TEST_F(InterfaceManager, NeverDisablesAnEmptyBssid) {
    manager->WlanBssidDisable(kWifi, WIFI_DISABLE_BQE);
    disable("");
    EXPECT_FALSE(manager->detectBlacklistedBssid(""));
    EXPECT_THAT(host.reports.blacklists, IsEmpty());
}

TEST_F(InterfaceManager, AReleaseWaitsWhileTheWifiIsGood) {
    disable(kBssid);
    disable(kOtherBssid, WIFI_DISABLE_TQE);
    manager->handleDefSelectorStateChange(WLAN_GOOD);
    runFor(100s);
    EXPECT_THAT(disabled(), ElementsAre(kBssid, kOtherBssid));
    manager->handleDefSelectorStateChange(CQE_BAN);
    EXPECT_THAT(disabled(), ElementsAre(kOtherBssid));

    manager->handleDefSelectorStateChange(WLAN_GOOD);
    manager->setPendingUnblacklist();
    EXPECT_THAT(disabled(), ElementsAre(kOtherBssid));
    manager->handleDefSelectorStateChange(WLAN_DOWN);
    EXPECT_THAT(disabled(), IsEmpty());
}

TEST_F(InterfaceManager, EveryAccessPointIsGivenBackWhenNothingElseIsLeft) {
    const std::function<void()> occasions[] = {
        [&] { host.raise(SRM_NOTIFY_USER_HUX_DISABLE_EVENT); },
        [&] {
            host.raise(
                SRM_WWAN_STATUS_CHANGE_EVENT,
                OrvSrmNetworkStatusEventData{.status = NETWORK_DISCONNECTED, .ifName = kWifiName});
        },
        [&] { manager.reset(); },
    };
    for (const auto& occasion : occasions) {
        disable(kBssid);
        ASSERT_THAT(disabled(), ElementsAre(kBssid));
        occasion();
        EXPECT_THAT(disabled(), IsEmpty());
        EXPECT_EQ(host.loop.timerCount(), 0U);
    }
}

}  // namespace
