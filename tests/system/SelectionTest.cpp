#include <fcntl.h>
#include <net/if.h>
#include <poll.h>

#include "SimulatedWorld.h"
#include "base/BrelUtils.h"
#include "factory/HuxFactory.h"
#include "profile/HuxConfigParameters.h"
#include "selection/BrelInterfaceSelection.h"
#include "selection/HuxDefaultController.h"
#include "support/DefaultController.h"
#include "support/DeviceFiles.h"
#include "support/NetworkTest.h"

namespace {

using standin::Host;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kComFd = 3;
constexpr int kUid = 10001;
constexpr int kPid = 700;
constexpr uint16_t kPort = 80;

// The operator has one rule for each of these ports.
constexpr uint16_t kCellOnlyPort = 81;
constexpr uint16_t kWifiOnlyPort = 82;
constexpr uint16_t kForbiddenPort = 83;
constexpr const char* kOperatorRules = R"(
    DELETE FROM flowbased; DELETE FROM ip_flows; DELETE FROM routing_criteria;
    DELETE FROM routing_rule;
    INSERT INTO flowbased VALUES (1, 1, 1), (2, 1, 1), (3, 1, 1);
    INSERT INTO ip_flows (flow_id, AddressType, StartSourcePortNumber, EndSourcePortNumber)
        VALUES (1, 'IPv4', 81, 81), (2, 'IPv4', 82, 82), (3, 'IPv4', 83, 83);
    INSERT INTO routing_rule VALUES
        (1, 1, NULL, 1), (2, 3, NULL, 1), (3, 1, NULL, 255), (3, 3, NULL, 255);
)";

// An application's socket, as it is after the host has offered it to the library.
struct Offered {
    UniqueFd fd;
    BrelVeshSockAddrUnion dest;
    int result;

    uint32_t mark() const {
        uint32_t value = 0;
        socklen_t length = sizeof value;
        getsockopt(fd.get(), SOL_SOCKET, SO_MARK, &value, &length);
        return value;
    }

    void connect() const {
        ASSERT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&dest), sizeof dest), 0);
    }

    bool isAlive() const { return send(fd.get(), "x", 1, MSG_NOSIGNAL) == 1; }
};

// The library at feature level 3, with the default controller wired as a host would.
class Selection : public NetworkTest {
protected:
    virtual SimulatedWorld::Netlink netlink() const { return SimulatedWorld::Netlink::kRealKernel; }
    // Nothing fills a real link, so its bitrate is not judged.
    virtual XmlChanges profileChanges() const { return {{"BQE_Disabled", true}}; }

    void SetUp() override {
        NetworkTest::SetUp();
        if (!isIsolated()) return;
        world.emplace(host, netlink());
        device.writePolicy({{"T_BLACKLIST_BQE", 60}, {"T_BLACKLIST_TQE", 600}});
        device.writeAndsf(kOperatorRules);
        device.writeProfile(profile, profileChanges());
        standin::setProperty(kFeatureProperty, "3");

        factory.reset(init());
        factory->createHux(host.com, host.timer, &host.logBuffer, false);
        ASSERT_TRUE(parameters.parseProfileXML());
        attachController(&parameters);
        host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT, _FwmarkInfo{ORV_RAT_WLAN, kWifiNetId});
        host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT, _FwmarkInfo{ORV_RAT_WWAN, kCellNetId});
        host.cellUp(SUBTYPE_LTE);
        host.setDefaultNetwork(ORV_RAT_WWAN);
        takePreferences();
    }

    void attachController(HuxConfigParameters* engineParameters) {
        controller = wireDefaultController(*factory, host, profile, engineParameters);
    }

    static BrelInterfaceManager& interfaces() { return *BrelInterfaceManager::getInstance(); }
    static uint32_t wifiIndex() { return if_nametoindex(Host::kWifiInterface); }

    // The device that the library's copy of the kernel's routes gives for `address`.
    static unsigned routedBy(const char* address) {
        const BrelRouteTable& routes = interfaces().getRouteTable();
        const BrelVeshSockAddrUnion dest = addressOf(address, 0);
        return dest.family() == AF_INET ? routes.DoRoute(dest.v4.sin_addr)
                                        : routes.DoRoute(dest.v6.sin6_addr);
    }

    void associate(const char* bssid = kBssid) {
        host.associate(kSsid, bssid);
        parameters.updateAndsfConfig(kSsid);
        host.wifiUp(kSsid, bssid);
    }

    void startTest(const char* bssid = kBssid) {
        associate(bssid);
        controller->WlanUpInd(wifiIndex());
    }

    bool reaches(BaseDefaultStateEnum_e state) {
        return host.loop.runUntil([&] { return controller->DefaultState() == state; }, 50s);
    }

    void joinGoodWifi() {
        startTest();
        ASSERT_TRUE(reaches(WLAN_GOOD));
        takePreferences();
    }

    // The default networks that the library has asked for since the last call.
    std::vector<orv_rat_type> takePreferences() {
        std::vector<orv_rat_type> rats;
        for (const auto& request : sent<PreferNetworkRequest>()) rats.push_back(request.rat);
        host.reports.messages.clear();
        return rats;
    }

    // Runs `ip` commands and lets the library hear of the changes.
    void reconfigure(const std::string& commands) {
        reconfigure([&] { shell(commands); });
    }
    void reconfigure(const std::function<void()>& change) {
        change();
        host.loop.awaitDescriptors([polls = 0]() mutable { return polls++ > 0; }, 10s);
    }

    Offered offer(const char* address = kServer, uint16_t port = kPort, uint32_t mark = kCellNetId,
                  int type = SOCK_STREAM) {
        BrelVeshSockAddrUnion dest = addressOf(address, port);
        BrelVeshSockAddrUnion local = addressOf(dest.family() == AF_INET ? "0.0.0.0" : "::", 0);
        UniqueFd fd(socket(dest.family(), type, 0));
        EXPECT_EQ(setsockopt(fd.get(), SOL_SOCKET, SO_MARK, &mark, sizeof mark), 0);
        const int result =
            factory->Select(dup(fd.get()), local, dest, kComFd, fd.get(), kUid, kPid);
        return {std::move(fd), dest, result};
    }

    Offered connected(uint16_t port = kPort) {
        Offered socket = offer(kServer, port);
        EXPECT_EQ(socket.result, BREL_RET_OK);
        socket.connect();
        return socket;
    }

    // The address that the server sees a selected socket come from.
    std::string sourceOf(const char* address = kServer, uint16_t port = kPort) {
        const UniqueFd listener = listenOn(address, port);
        const Offered socket = offer(address, port);
        if (socket.result != BREL_RET_OK) return "result " + std::to_string(socket.result);
        socket.connect();
        return acceptedFrom(listener, 1).at(0);
    }

    const std::string profile = "default";
    DeviceFiles device{pathOf("")};
    std::optional<SimulatedWorld> world;
    HuxConfigParameters parameters{host.srm, {}, DeviceFiles::kOperator, nullptr, profile};
    std::unique_ptr<HuxFactory> factory;
    std::unique_ptr<HuxDefaultController> controller;
};

TEST_F(Selection, ASocketLeavesByTheLinkThatTheVerdictCallsFor) {
    associate();
    EXPECT_EQ(sourceOf(), Host::kCellAddress);
    // Without this the channel, which has been sampled since the address came, could pass at once.
    controller->WlanDownInd();
    controller->WlanUpInd(wifiIndex());
    ASSERT_EQ(controller->DefaultState(), WLAN_TEST);
    EXPECT_EQ(sourceOf(), Host::kWifiAddress);
    EXPECT_FALSE(factory->isDefaultSelectorStateWlanGood());

    ASSERT_TRUE(reaches(WLAN_GOOD));
    EXPECT_EQ(sourceOf(), Host::kWifiAddress);
    EXPECT_TRUE(factory->isDefaultSelectorStateWlanGood());

    world->setRssi(-90);
    ASSERT_TRUE(reaches(CQE_BAN));
    EXPECT_EQ(sourceOf(), Host::kCellAddress);
}

TEST_F(Selection, TheOperatorsRulesComeBeforeTheVerdict) {
    associate();
    EXPECT_EQ(sourceOf(kServer, kWifiOnlyPort), Host::kWifiAddress);
    joinGoodWifi();
    EXPECT_EQ(sourceOf(kServer, kCellOnlyPort), Host::kCellAddress);
    EXPECT_EQ(offer(kServer, kForbiddenPort).result, BREL_RET_REFUSED);
}

TEST_F(Selection, MarkingKeepsPermissionsAndTurnsVpnProtectionIntoAChoice) {
    joinGoodWifi();
    EXPECT_EQ(offer(kServer, kPort, 0xa0000 | kCellNetId).mark(), 0x90000 | kWifiNetId);
}

TEST_F(Selection, ASocketThatIsNotSelectedKeepsItsMarkAndLosesItsCopy) {
    joinGoodWifi();
    reconfigure("ip route add 192.0.2.0/24 dev wlan0 table 97");
    const size_t idle = openDescriptorCount();
    const struct {
        const char* what;
        const char* address;
        uint32_t mark;
        int type = SOCK_STREAM;
    } cases[] = {
        {"a datagram socket", kServer, kCellNetId, SOCK_DGRAM},
        {"an explicit choice", kServer, kCellNetId | BrelSocket::kExplicitlySelected},
        {"another network", kServer, 102},
        {"the local network", "192.0.2.1", kCellNetId},
        {"IPv6, which the Wi-Fi does not route", kServer6, kCellNetId},
    };
    for (const auto& [what, address, mark, type] : cases) {
        const Offered socket = offer(address, kPort, mark, type);
        EXPECT_EQ(socket.result, BREL_RET_NOT_SELECTED) << what;
        EXPECT_EQ(socket.mark(), mark) << what;
        EXPECT_EQ(openDescriptorCount(), idle + 1) << what;
    }
}

TEST_F(Selection, AddressesAndRoutesFromTheKernelCount) {
    joinGoodWifi();
    reconfigure(R"(ip -6 route add default via 2001:db8:1::1 table 97
                   ip route add default via 192.0.2.1 table 97
                   ip route add 203.0.113.0/24 dev wlan0 table 98
                   ip address add 192.0.2.3/24 dev wlan0)");
    EXPECT_EQ(sourceOf(kServer6), kWifiAddress6);
    EXPECT_EQ(offer().result, BREL_RET_NOT_SELECTED);
    EXPECT_EQ(interfaces().getDevidxForAddr(addressOf("192.0.2.3", 0)), wifiIndex());

    reconfigure("ip route delete 203.0.113.0/24 table 98");
    EXPECT_EQ(offer().mark(), kWifiNetId);

    reconfigure("ip address flush dev wlan0");
    EXPECT_EQ(offer(kServer, kPort, kWifiNetId).mark(), kCellNetId);
}

TEST_F(Selection, AChangedDefaultRouteOfTheWifiIsCountedOnce) {
    const struct {
        int family;
        const char* addedAndChanged;
        const char* deleted;
    } cases[] = {
        {AF_INET,
         R"(ip route add default via 192.0.2.1 dev wlan0 table 97
            ip route change default via 192.0.2.3 dev wlan0 table 97)",
         "ip route del default table 97"},
        {AF_INET6,
         R"(ip -6 route add default via 2001:db8:1::1 dev wlan0 table 97 metric 1024
            ip -6 route replace default via 2001:db8:1::1 dev wlan0 table 97 metric 1024)",
         "ip -6 route del default table 97"},
    };
    for (const auto& [family, addedAndChanged, deleted] : cases) {
        reconfigure(addedAndChanged);
        EXPECT_TRUE(interfaces().IsWlanDefRouteExist(family)) << family;
        reconfigure(deleted);
        EXPECT_FALSE(interfaces().IsWlanDefRouteExist(family)) << family;
    }

    // A change may also move the route away from the Wi-Fi.
    reconfigure(R"(ip route add default via 192.0.2.1 dev wlan0 table 97
                   ip -6 route add default via 2001:db8:1::1 dev wlan0 table 97 metric 1024)");
    reconfigure(R"(ip route change default via 198.51.100.1 dev rmnet0 table 97
                   ip -6 route replace default via 2001:db8:2::1 dev rmnet0 table 97 metric 1024)");
    EXPECT_FALSE(interfaces().IsWlanDefRouteExist(AF_INET));
    EXPECT_FALSE(interfaces().IsWlanDefRouteExist(AF_INET6));
}

// The kernel keeps the routes of a link without carrier, and drops those of a link set down.
TEST_F(Selection, ALinkSetDownLosesItsRoutesAndOneWithoutCarrierKeepsThem) {
    reconfigure(R"(ip route add 198.51.100.128/25 dev wlan0 table 97
                   ip -6 route add 2001:db8:5::/64 dev wlan0 table 97)");
    reconfigure([&] { onInternet([] { shell("ip link set ap0 down"); }); });
    EXPECT_EQ(routedBy("198.51.100.200"), wifiIndex());
    EXPECT_EQ(routedBy("2001:db8:5::1"), wifiIndex());

    reconfigure([&] { onInternet([] { shell("ip link set ap0 up"); }); });
    reconfigure("ip link set wlan0 down; ip link set wlan0 up");
    EXPECT_EQ(routedBy("198.51.100.200"), BrelRouteTable::kNoDevice);
    EXPECT_EQ(routedBy("2001:db8:5::1"), BrelRouteTable::kNoDevice);
}

// The kernel drops a link's IPv4 routes with its last IPv4 address and says nothing of it, though
// it keeps them while another address is left, even one that such a route names as its source.
TEST_F(Selection, ALinkLosesItsIpv4RoutesWithItsLastIpv4Address) {
    const struct {
        const char* change;
        bool kept;
    } cases[] = {
        {"ip -4 address flush dev wlan0", false},
        // The secondary address of that subnet goes with the primary.
        {"ip address add 192.0.2.3/24 dev wlan0; ip address del 192.0.2.2/24 dev wlan0", false},
        {"ip address add 10.9.0.2/24 dev wlan0; ip address del 192.0.2.2/24 dev wlan0", true},
    };
    for (const auto& [change, kept] : cases) {
        reconfigure(R"(ip -4 address flush dev wlan0
                       ip address add 192.0.2.2/24 dev wlan0
                       ip route replace 198.51.100.128/25 dev wlan0 src 192.0.2.2 table 97
                       ip route replace default via 192.0.2.1 dev wlan0 table 97
                       ip -6 route replace 2001:db8:5::/64 dev wlan0 table 97)");
        ASSERT_EQ(routedBy("198.51.100.200"), wifiIndex()) << change;
        ASSERT_TRUE(interfaces().IsWlanDefRouteExist(AF_INET)) << change;

        reconfigure(change);
        EXPECT_EQ(routedBy("198.51.100.200"), kept ? wifiIndex() : BrelRouteTable::kNoDevice)
            << change;
        EXPECT_EQ(interfaces().IsWlanDefRouteExist(AF_INET), kept) << change;
        EXPECT_EQ(routedBy("2001:db8:5::1"), wifiIndex()) << change;
    }
}

TEST_F(Selection, ADeletedInterfaceLeavesNothingBehind) {
    joinGoodWifi();
    const size_t known = interfaces().getInterfaceAddrs().size();
    reconfigure(R"(ip link add vpn0 up type veth peer name vpn1
                   ip address add 203.0.113.200/32 dev vpn0
                   ip route add 203.0.113.0/24 dev vpn0 table 97)");
    EXPECT_EQ(offer().result, BREL_RET_NOT_SELECTED);

    reconfigure("ip link delete vpn0");

    EXPECT_EQ(interfaces().getInterfaceAddrs().size(), known);
    EXPECT_EQ(offer().mark(), kWifiNetId);
}

TEST_F(Selection, ARenamedInterfaceIsKnownByItsNewName) {
    joinGoodWifi();
    EXPECT_EQ(offer().mark(), kWifiNetId);
    reconfigure("ip link set wlan0 down; ip link set wlan0 name other0");
    EXPECT_EQ(offer().mark(), kCellNetId);
}

TEST_F(Selection, ASocketIsRefusedWhenNoNetworkCanTakeIt) {
    joinGoodWifi();
    host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT,
               _FwmarkInfo{ORV_RAT_WLAN, BrelInterfaceManager::kNoNetId});
    EXPECT_EQ(offer().result, BREL_RET_REFUSED) << "the chosen network has no identifier";

    host.resources.unselectableInterfaces = {Host::kCellInterface};
    EXPECT_EQ(offer().result, BREL_RET_REFUSED) << "nor has the only one";

    host.resources.unselectableInterfaces = {Host::kWifiInterface};
    EXPECT_EQ(offer().result, BREL_RET_OK);
    host.resources.interfacesAvailable = 0;
    EXPECT_EQ(offer().result, BREL_RET_REFUSED);
}

TEST_F(Selection, ADefaultNetworkChangeTearsDownOnlyTheSocketsThatFollowedIt) {
    joinGoodWifi();
    const UniqueFd listeners[] = {listenOn(kServer, kPort), listenOn(kServer, kWifiOnlyPort)};
    const Offered following[] = {connected(), connected(), connected()};
    const Offered placed = connected(kWifiOnlyPort);
    // With a third usable interface the rule still leaves a choice.
    reconfigure(R"(ip link add rmnet1 type veth peer name cell1
                   ip address add 198.51.101.2/24 dev rmnet1)");
    standin::setField(host.resources.wwan.ifName, "rmnet1");
    const Offered placedAmongSeveral = connected(kWifiOnlyPort);
    const size_t before = openDescriptorCount();

    host.setDefaultNetwork(ORV_RAT_UNCLAIMED);
    host.setDefaultNetwork(ORV_RAT_WLAN);
    EXPECT_EQ(openDescriptorCount(), before) << "neither change was between the two links";
    host.setDefaultNetwork(ORV_RAT_WWAN);

    for (const Offered& socket : following) EXPECT_FALSE(socket.isAlive());
    EXPECT_TRUE(placed.isAlive());
    EXPECT_TRUE(placedAmongSeveral.isAlive());
    EXPECT_EQ(openDescriptorCount(), before - std::size(following));
}

TEST_F(Selection, APolicyChangeTearsThemDownToo) {
    joinGoodWifi();
    const UniqueFd listener = listenOn(kServer, kPort);
    const Offered socket = connected();

    device.writePolicy({{"T_BLACKLIST_BQE", 120}});

    EXPECT_TRUE(host.loop.awaitDescriptors([&] { return !socket.isAlive(); }, 10s));
}

TEST_F(Selection, TheIpv6ResetOnlyNamesTheGlobalAddressesOfTheOldDefault) {
    writeFile("/proc/net/if_inet6",
              "20010db8000200000000000000000002 03 40 00 80   rmnet0\n"
              "fe800000000000000000000000000002 03 40 20 80   rmnet0\n"
              "20010db8000100000000000000000002 02 40 00 80    wlan0\n");
    host.setDefaultNetwork(ORV_RAT_WLAN);
    EXPECT_EQ(logged("SIOCKILLADDR"), 1U);
    EXPECT_EQ(logged("ipV6address=20010db8000200000000000000000002 "), 1U);
}

TEST_F(Selection, TheHostsReportsReleaseWhatTheLibraryHolds) {
    joinGoodWifi();
    const UniqueFd listener = listenOn(kServer, kPort);
    const Offered closed = connected();
    const Offered abandoned = connected();
    for (const Offered* socket : {&closed, &abandoned}) {
        const UniqueFd finished(accept(listener.get(), nullptr, nullptr));
        shutdown(finished.get(), SHUT_WR);
        pollfd end{socket->fd.get(), POLLRDHUP};
        ASSERT_EQ(poll(&end, 1, 10'000), 1);
    }
    const size_t before = openDescriptorCount();

    EXPECT_EQ(factory->verifySockExists(kUid, kPid, closed.fd.get(), -1), 1);
    factory->updateAppSockFd(kUid, kPid, closed.fd.get(), dup(closed.fd.get()));
    factory->handleClose(kUid, kPid, kComFd, closed.fd.get());
    EXPECT_EQ(factory->verifySockExists(kUid, kPid, closed.fd.get(), -1), 0);
    EXPECT_EQ(openDescriptorCount(), before - 1);

    factory->handleHangup(kComFd);
    runFor(30s);
    EXPECT_EQ(openDescriptorCount(), before - 2);
}

TEST_F(Selection, ADisconnectFallsBackOnceWhateverAddressesRemain) {
    associate();
    takePreferences();
    host.wifiDown();
    EXPECT_THAT(takePreferences(), ElementsAre(ORV_RAT_WWAN)) << "its IPv6 addresses remain";

    associate();
    takePreferences();
    reconfigure("ip address flush dev rmnet0");
    host.cellDown();
    EXPECT_THAT(takePreferences(), ElementsAre(ORV_RAT_WLAN)) << "the kernel came first";

    reconfigure("ip -6 address flush dev wlan0");
    host.wifiDown();
    EXPECT_THAT(takePreferences(), IsEmpty());
    EXPECT_EQ(host.reports.defaultNetworkInvalidations, 1) << "its last address went";
}

TEST_F(Selection, ABadChannelLeavesTheDefaultWhereItIsWithoutACellularAddress) {
    joinGoodWifi();
    reconfigure("ip address flush dev rmnet0");
    world->setRssi(-90);
    ASSERT_TRUE(reaches(CQE_BAN));
    EXPECT_THAT(takePreferences(), IsEmpty());
}

// The kernel's counters are simulated here, and addresses come from the host's records alone.
class DefaultController : public Selection {
protected:
    SimulatedWorld::Netlink netlink() const override { return SimulatedWorld::Netlink::kSimulated; }
    XmlChanges profileChanges() const override { return {}; }

    OrvBssidSet disabled() const {
        return host.reports.blacklists.empty() ? OrvBssidSet() : host.reports.blacklists.back();
    }
};

TEST_F(DefaultController, TheDefaultNetworkFollowsTheVerdict) {
    startTest();
    ASSERT_TRUE(reaches(WLAN_GOOD));
    EXPECT_THAT(takePreferences(), ElementsAre(ORV_RAT_WWAN, ORV_RAT_WLAN));
    uint32_t index = 0;
    EXPECT_EQ(interfaces().getDefaultAddrV4(index),
              addressOf(Host::kWifiAddress, 0).v4.sin_addr.s_addr);
    EXPECT_EQ(index, wifiIndex());

    controller->WlanUpInd(wifiIndex());
    host.cellUp(SUBTYPE_LTE);
    EXPECT_THAT(takePreferences(), ElementsAre(ORV_RAT_WLAN));

    world->setRssi(-90);
    ASSERT_TRUE(reaches(CQE_BAN));
    world->setRssi(-50);
    ASSERT_TRUE(reaches(WLAN_GOOD));
    EXPECT_THAT(takePreferences(), ElementsAre(ORV_RAT_WWAN, ORV_RAT_WLAN));

    host.wifiDown();
    EXPECT_EQ(controller->DefaultState(), WLAN_DOWN);
    EXPECT_THAT(takePreferences(), ElementsAre(ORV_RAT_WWAN, ORV_RAT_WWAN));
    runFor(1s);
    EXPECT_EQ(host.loop.timerCount(), 0U);
    joinGoodWifi();
}

TEST_F(DefaultController, AChannelThatFailsItsTestTakesItsSocketsWithIt) {
    const UniqueFd listener = listenOn(kServer, kPort);
    world->setRssi(-90);
    startTest();
    const Offered socket = connected();

    ASSERT_TRUE(reaches(CQE_BAN));

    EXPECT_FALSE(socket.isAlive());
    world->setRssi(-50);
    EXPECT_TRUE(reaches(WLAN_GOOD));
}

TEST_F(DefaultController, ASlowAccessPointIsDisabledUntilItsTimerReleasesIt) {
    world->setBackhaul(500'000);
    startTest();
    ASSERT_TRUE(reaches(WLAN_DOWN));
    EXPECT_THAT(disabled(), ElementsAre(kBssid));

    runFor(59s);
    startTest();
    EXPECT_EQ(controller->DefaultState(), WLAN_DOWN);
    EXPECT_EQ(host.reports.blacklists.size(), 2U) << "the supplicant is reminded";
    runFor(1s);
    EXPECT_THAT(disabled(), IsEmpty());
}

TEST_F(DefaultController, AReleaseThatWaitedComesWhenTheGoodWifiOrItsControllerGoes) {
    associate(kOtherBssid);
    interfaces().WlanBssidDisable(wifiIndex(), WIFI_DISABLE_BQE);
    joinGoodWifi();
    runFor(100s);
    EXPECT_THAT(disabled(), ElementsAre(kOtherBssid));

    controller.reset();
    EXPECT_THAT(disabled(), IsEmpty());
}

TEST_F(DefaultController, APassGivenWithoutCellularIsMeasuredAgainWhenThatReturns) {
    host.cellDown();
    joinGoodWifi();
    host.cellUp(SUBTYPE_LTE);
    EXPECT_EQ(controller->BqeState(), BQE_ENABLE);

    runFor(50s);
    host.cellUp(SUBTYPE_LTE);
    EXPECT_EQ(controller->BqeState(), BQE_PASS);
}

TEST_F(DefaultController, AStalledTransportCountsOnlyWithTheScreenOnAndCellularConnected) {
    joinGoodWifi();
    world->setFlows(0, 5);
    host.setScreen(false);
    EXPECT_FALSE(reaches(WLAN_DOWN));
    host.cellDown();
    host.setScreen(true);
    EXPECT_FALSE(reaches(WLAN_DOWN));

    host.cellUp(SUBTYPE_LTE);
    ASSERT_TRUE(reaches(WLAN_DOWN));
    runFor(599s);
    EXPECT_THAT(disabled(), ElementsAre(kBssid));
    runFor(1s);
    EXPECT_THAT(disabled(), IsEmpty());
}

TEST_F(DefaultController, ThePolicySwitchesTheDetectionsWhileItRuns) {
    joinGoodWifi();
    ASSERT_EQ(controller->TqeState(), TQE_RUNNING);

    sql(DeviceFiles::kAndsfPath,
        "UPDATE tqe_thresholds SET Value = 'true' WHERE Name LIKE '_BD_Disabled'");
    host.raise(SRM_ANDSF_REPLACED_EVENT);

    EXPECT_EQ(controller->TqeState(), TQE_STOPPED);
}

TEST_F(DefaultController, ABrokenBackhaulCountsThoughTheOtherDetectionIsOff) {
    sql(DeviceFiles::kAndsfPath,
        "UPDATE tqe_thresholds SET Value = 'true' WHERE Name = 'DBD_Disabled'");
    joinGoodWifi();
    // Nothing listens there.
    standin::setField(
        OrvPolicyConfig::getSharedInstance()->getModulesConfiguration()->icd.ICD_HTTP_URI,
        std::string("http://") + kServer + "/check");
    const UniqueFd replies(open("/dev/null", O_WRONLY));
    OrvIpcReqMsg_s request;

    ASSERT_EQ(factory->detectBrokenBackhaul(request, replies.get()), BREL_RET_PENDING);

    ASSERT_TRUE(
        host.loop.awaitDescriptors([&] { return controller->DefaultState() == WLAN_DOWN; }, 10s));
    EXPECT_THAT(disabled(), ElementsAre(kBssid));
}

TEST_F(DefaultController, ALostAddressStopsTheChannelDetectorAndTheNextStartsIt) {
    associate();
    controller->setWlanAddressAvailability(false);
    EXPECT_EQ(controller->CqeState(), CQE_DISABLE);

    controller->setWlanAddressAvailability(true);
    runFor(10s);
    EXPECT_EQ(controller->CqeState(), CQE_PASS);
}

TEST_F(DefaultController, TheSelectionOutlivesItsController) {
    joinGoodWifi();
    controller.reset();

    EXPECT_EQ(offer().result, BREL_RET_NOT_SELECTED);
    EXPECT_FALSE(factory->isDefaultSelectorStateWlanGood());
    host.wifiDown();
    EXPECT_EQ(offer().result, BREL_RET_OK);
    runFor(1h);
}

TEST_F(DefaultController, OneThatOutlivesTheFactoryIgnoresItsCalls) {
    joinGoodWifi();
    factory.reset();
    EXPECT_EQ(host.loop.timerCount() + host.srm.listenerCount(), 0U);

    controller->WlanDownInd();
    controller->WlanUpInd(wifiIndex());
    controller->setWlanAddressAvailability(true);
    EXPECT_FALSE(controller->SwitchToWWANIfInterfaceAvailable());
    EXPECT_EQ(controller->DefaultState(), WLAN_DOWN);
    EXPECT_THAT(takePreferences(), IsEmpty());
}

TEST_F(DefaultController, OneWithoutParametersNeverTests) {
    attachController(nullptr);
    startTest();
    EXPECT_EQ(controller->DefaultState(), WLAN_DOWN);
    EXPECT_EQ(offer(kServer, kPort, kWifiNetId).mark(), kCellNetId);
}

class DefaultControllerOnTarsk : public DefaultController {
protected:
    DefaultControllerOnTarsk() { host.resources.chipset = CHIPSET_TARSK; }
};

TEST_F(DefaultControllerOnTarsk, ADriverThatIsLateOnlyDelaysTheVerdict) {
    host.radio.driverAnswers = false;
    startTest();
    EXPECT_FALSE(reaches(WLAN_GOOD));

    host.radio.driverAnswers = true;
    EXPECT_TRUE(reaches(WLAN_GOOD));
}

}  // namespace
