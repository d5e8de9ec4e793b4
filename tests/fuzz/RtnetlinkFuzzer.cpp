#include <arpa/inet.h>

#include "NetlinkBuilder.h"
#include "base/BrelByteCounter.h"
#include "fuzz/FuzzTarget.h"
#include "policy/OrvPolicyConfig.h"
#include "selection/BrelInterfaceManager.h"

using standin::NetlinkBuilder;

namespace {

// The library asks the real kernel for an interface's name, and this is the one that all have.
constexpr const char* kWifiName = "lo";
constexpr uint32_t kWifiIndex = 1;

constexpr uint8_t kLocalNetworkTable = 97;

// An address, a route to its network and a default route come and go.
template <typename Address>
Bytes comingAndGoing(uint8_t family, const char* text, uint8_t prefix) {
    Address address{};
    inet_pton(family, text, &address);
    NetlinkBuilder input;
    for (const bool comes : {true, false}) {
        input.message(comes ? RTM_NEWADDR : RTM_DELADDR,
                      ifaddrmsg{.ifa_family = family, .ifa_index = kWifiIndex});
        input.attribute(IFA_ADDRESS, address);
        for (const uint8_t length : {prefix, uint8_t{0}}) {
            input.message(comes ? RTM_NEWROUTE : RTM_DELROUTE,
                          rtmsg{.rtm_family = family,
                                .rtm_dst_len = length,
                                .rtm_table = kLocalNetworkTable,
                                .rtm_type = RTN_UNICAST});
            input.attribute(RTA_DST, address).attribute(RTA_OIF, kWifiIndex);
        }
    }
    return input.bytes();
}

// The input is the kernel's link, address and route messages. Each goes to the byte counter and
// into the interface manager's tables, which are then consulted as for a socket's selection.
class RtnetlinkFuzzer : public FuzzTarget {
public:
    RtnetlinkFuzzer() {
        mPolicy->initialize(&host.com);
        host.resources.wifiInterface = kWifiName;
        host.associate(kSsid, kBssid);
        host.netlink = [this](int, ByteSpan request) {
            if (mReply.size() >= sizeof(nlmsghdr)) {
                headerOf(mReply)->nlmsg_seq = readPrefix<nlmsghdr>(request).nlmsg_seq;
            }
            return std::exchange(mReply, {});
        };
    }

private:
    std::vector<Bytes> seeds() override {
        NetlinkBuilder links;
        links.link(kWifiName, 0).message(RTM_NEWLINK, ifinfomsg{.ifi_index = kWifiIndex});
        return {links.textAttribute(IFLA_IFNAME, kWifiName).bytes(),
                comingAndGoing<in_addr>(AF_INET, standin::Host::kWifiAddress, 24),
                comingAndGoing<in6_addr>(AF_INET6, "2001:db8::2", 64)};
    }

    void run(ByteSpan input) override {
        BrelNetlinkSocket socket(NETLINK_ROUTE, kRouteGroups, true);
        BrelInterfaceManager manager(host.timer, host.com, socket);
        manager.InitializeLinks(nullptr, mPolicy);
        for (Bytes& message : splitMessages(input)) {
            countBytes(socket, message);
            BrelInterfaceManager::HandleNlMsg(&manager, headerOf(message), message.size());
            consult(manager);
        }
        host.wifiDown();
    }

    void countBytes(BrelNetlinkSocket& socket, Bytes& message) {
        BrelByteCounter counter;
        counter.InitializeLinks(&socket);
        // The host's socket would not pass on a message that is cut short.
        BrelByteCounter::HandleNlMsg(&counter, headerOf(message), message.size());
        mReply = message;
        uint32_t bytes = 0;
        counter.getByteCount(&bytes, kWifiName);
    }

    static void consult(const BrelInterfaceManager& manager) {
        BrelAddressTable addresses = manager.getInterfaceAddrs();
        for (const auto& [index, held] : addresses) {
            for (const BrelInterfaceAddress& address : held) {
                manager.getDevidxForAddr(address.addr);
                manager.getRouteTable().DoRoute(address.addr.v4.sin_addr);
                manager.getRouteTable().doSpecificRoute(address.addr.v6.sin6_addr);
            }
        }
        manager.IntersectRatAddresses(ORV_RAT_WLAN, addresses);
    }

    const std::shared_ptr<OrvPolicyConfig> mPolicy = OrvPolicyConfig::getSharedInstance();
    Bytes mReply;  // to the next request
};

}  // namespace

std::unique_ptr<FuzzTarget> makeFuzzTarget() {
    return std::make_unique<RtnetlinkFuzzer>();
}
