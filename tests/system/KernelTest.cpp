#include <arpa/inet.h>
#include <fcntl.h>

#include <fstream>
#include <set>

#include "base/BrelByteCounter.h"
#include "base/Netlink.h"
#include "platform/InterfaceConfig.h"
#include "support/NetworkTest.h"

namespace {

class Kernel : public NetworkTest {
protected:
    static uint32_t kernelsOwnCount(const std::string& name) {
        std::ifstream table("/proc/thread-self/net/dev");
        std::string word;
        while (table >> word && word != name + ":") continue;
        uint32_t bytes = 0;
        table >> bytes;
        return bytes;
    }

    static int pendingOfType(BrelNetlinkSocket& socket, uint16_t type) {
        std::vector<uint16_t> types;
        const auto note = [](void* seen, nlmsghdr* message, unsigned) {
            static_cast<std::vector<uint16_t>*>(seen)->push_back(message->nlmsg_type);
        };
        socket.NetlinkRecv(BrelNetlinkSocket::kPending, note, &types);
        return std::ranges::count(types, type);
    }

    static std::set<int> openDescriptors() {
        constexpr int kFarMoreThanATestOpens = 1024;
        std::set<int> open;
        for (int fd = 0; fd < kFarMoreThanATestOpens; ++fd) {
            if (fcntl(fd, F_GETFD) != -1) open.insert(fd);
        }
        return open;
    }

    static std::optional<uint32_t> countOn(BrelNetlinkSocket& socket, const char* name) {
        BrelByteCounter counter;
        counter.InitializeLinks(&socket);
        uint32_t bytes = 0;
        if (counter.getByteCount(&bytes, name) != ORV_RET_OK) return std::nullopt;
        return bytes;
    }
};

TEST_F(Kernel, TheByteCounterAgreesWithTheKernel) {
    const UniqueFd listener = listenOn(kServer, 80);
    const UniqueFd client = connectTo(kServer, 80, kWifiNetId);
    const UniqueFd server(accept(listener.get(), nullptr, nullptr));
    std::vector<char> data(20'000);
    ASSERT_EQ(send(server.get(), data.data(), data.size(), 0), std::ssize(data));
    ASSERT_EQ(recv(client.get(), data.data(), data.size(), MSG_WAITALL), std::ssize(data));
    BrelNetlinkSocket socket(NETLINK_ROUTE, kRouteGroups, false);

    // Neighbour discovery goes on meanwhile, so the reading is bracketed.
    const uint32_t before = kernelsOwnCount("wlan0");
    const auto counted = countOn(socket, "wlan0");
    const uint32_t after = kernelsOwnCount("wlan0");

    EXPECT_GT(before, data.size());
    EXPECT_GE(counted, before);
    EXPECT_LE(counted, after);
    EXPECT_EQ(countOn(socket, "absent0"), std::nullopt);
}

TEST_F(Kernel, ADumpLeavesNotificationsAloneEvenWhenTheyOverflow) {
    BrelNetlinkSocket socket(NETLINK_ROUTE, RTMGRP_IPV4_IFADDR, false);
    shell("ip address add 192.0.2.3/24 dev wlan0");
    EXPECT_TRUE(countOn(socket, "wlan0"));
    EXPECT_EQ(pendingOfType(socket, RTM_NEWADDR), 1);

    const int smallest = 0;
    setsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    shell("seq -f 'address add 192.0.2.%g/24 dev wlan0' 10 109 | ip -batch -");
    EXPECT_TRUE(countOn(socket, "wlan0"));
    EXPECT_THAT(pendingOfType(socket, RTM_NEWADDR),
                testing::AllOf(testing::Gt(0), testing::Lt(100)));
}

TEST_F(Kernel, ANetlinkMessageFromAnotherProcessIsDropped) {
    BrelNetlinkSocket victim(NETLINK_ROUTE, RTMGRP_IPV4_IFADDR, false);
    sockaddr_nl address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(victim.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    address.nl_groups = 0;
    const UniqueFd forger(socket(AF_NETLINK, SOCK_RAW, NETLINK_ROUTE));
    const nlmsghdr forged{.nlmsg_len = sizeof forged, .nlmsg_type = RTM_NEWADDR};

    ASSERT_GT(sendto(forger.get(), &forged, sizeof forged, 0, reinterpret_cast<sockaddr*>(&address),
                     length),
              0);

    EXPECT_EQ(pendingOfType(victim, RTM_NEWADDR), 0);
}

TEST_F(Kernel, NoOtherProcessCanWriteToTheSocketThatRepliesComeOn) {
    const std::set<int> before = openDescriptors();
    BrelNetlinkSocket requester(NETLINK_ROUTE, 0, false);
    std::vector<int> opened;
    std::ranges::set_difference(openDescriptors(), before, std::back_inserter(opened));
    std::erase(opened, requester.fd);
    ASSERT_EQ(opened.size(), 1U);
    sockaddr_nl address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(opened.front(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const UniqueFd forger(socket(AF_NETLINK, SOCK_RAW, NETLINK_ROUTE));
    const nlmsghdr forged{.nlmsg_len = sizeof forged, .nlmsg_type = NLMSG_DONE};

    const ssize_t sent = sendto(forger.get(), &forged, sizeof forged, 0,
                                reinterpret_cast<sockaddr*>(&address), length);
    const int error = errno;

    EXPECT_EQ(sent, -1);
    EXPECT_EQ(error, ECONNREFUSED);
    EXPECT_TRUE(countOn(requester, "wlan0"));
}

TEST_F(Kernel, AnInterfacesAddressAndMaskAreRead) {
    in_addr_t address = 0;
    int prefixLength = 0;
    ASSERT_EQ(ifc_init(), 0);
    EXPECT_EQ(ifc_get_info("wlan0", &address, &prefixLength, nullptr), 0);
    ifc_close();

    EXPECT_EQ(address, inet_addr(standin::Host::kWifiAddress));
    EXPECT_EQ(prefixLengthToIpv4Netmask(prefixLength), inet_addr("255.255.255.0"));
}

}  // namespace
