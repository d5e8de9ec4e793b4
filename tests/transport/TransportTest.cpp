/*
 * Checks how TCP sockets and throughput on the Wi-Fi become pass or fail verdicts, and how a
 * failed connect test is reported and answered. Transport plays the kernel: a route request is
 * answered with the byte count in received, and any other request with whatever dump writes. Each
 * poll lets two virtual seconds pass, in which the sampler reads both and its engines report to
 * their Clients, one character for each verdict. Backhaul adds an Asker, whose replies show when a
 * connect test's outcome is released.
 */
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <netinet/tcp.h>

#include <csignal>
#include <deque>

#include "NetlinkBuilder.h"
#include "TransportRig.h"

namespace {

using standin::Bytes;
using standin::bytesOf;
using standin::Host;
using standin::NetlinkBuilder;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kPeer = "203.0.113.1";

// Milliseconds since data came, since data was sent and since an acknowledgement came.
constexpr tcp_info aged(uint32_t received, uint32_t sent, uint32_t acknowledged,
                        uint8_t state = TCP_ESTABLISHED) {
    return {.tcpi_state = state,
            .tcpi_last_data_sent = sent,
            .tcpi_last_data_recv = received,
            .tcpi_last_ack_recv = acknowledged};
}

constexpr tcp_info kHealthy = aged(100, 5000, 100);
// Data last came 2000 ms ago but an acknowledgement came 100 ms ago, a gap of 1900 ms, so the
// sample is bad. kHealthy has no gap, and kIdle has heard nothing for too long to be judged at
// all.
constexpr tcp_info kStalled = aged(2000, 5000, 100);
constexpr tcp_info kIdle = aged(9000, 9000, 9000);
// The ages are those of kStalled, so only the state can make the difference.
constexpr tcp_info kClosing = aged(2000, 5000, 100, TCP_CLOSE_WAIT);

inet_diag_msg socketBetween(const char* source, const char* destination, uint16_t port = 1024) {
    const int family = std::strchr(source, ':') ? AF_INET6 : AF_INET;
    inet_diag_msg socket{.idiag_family = static_cast<uint8_t>(family)};
    socket.id = {.idiag_sport = htons(port), .idiag_dport = htons(443)};
    inet_pton(family, source, socket.id.idiag_src);
    inet_pton(family, destination, socket.id.idiag_dst);
    return socket;
}

// The profile's window is 10 polls, and its throughput threshold 1 Mbit/s.
class Transport : public TransportRig<HostTest> {
protected:
    using Dump = std::function<void(NetlinkBuilder&)>;

    Transport() {
        standin::simulateInterface(Host::kWifiInterface, Host::kWifiAddress,
                                   Host::kWifiPrefixLength);
        // The handler has to be in place before start(), which already opens the route socket and
        // sets up the byte counter. It reads dump and received anew for each request, so a test
        // may change them between polls.
        host.netlink = [this](int protocol, std::span<const uint8_t> request) {
            NetlinkBuilder reply(request);
            if (protocol == NETLINK_ROUTE) {
                return reply.link(Host::kWifiInterface, received).bytes();
            }
            diagRequest.assign(request.begin(), request.end());
            dump(reply);
            return reply.bytes();
        };
        start();
    }

    // Ports are given by position from 1024 up, so the flow at one index is the same socket in
    // every poll, and a second call with other flows continues its history. The lambda keeps its
    // own copy because it outlives the argument.
    void setFlows(const std::vector<tcp_info>& flows) {
        dump = [flows](NetlinkBuilder& reply) {
            uint16_t port = 1024;
            for (const tcp_info& info : flows) {
                reply.message(TCPDIAG_GETSOCK, socketBetween(Host::kWifiAddress, kPeer, port++))
                    .attribute(INET_DIAG_INFO, info);
            }
        };
    }

    void poll(int times, uint32_t bitsPerSecond = 0) {
        for (int count = 0; count < times; ++count) {
            // The counter is in bytes and a poll lasts 2 s: 2'000'000 bit/s adds 500'000. It has
            // to grow before the time runs, or this poll would not see it. Wrapping past 32 bits
            // is allowed.
            received += bitsPerSecond / 8 * 2;
            runFor(2s);
        }
    }

    // A new client's verdicts on a slow Wi-Fi.
    std::string verdictsOver(int polls) {
        // The client and its engine last only for this call, so the next call starts with no
        // samples, and a stalled socket again gets "+" at its first poll.
        Client client(*this);
        poll(polls);
        return client.verdicts;
    }

    // Healthy, Stalled, Idle or Closing.
    static tcp_info infoOf(char state) {
        const std::map<char, tcp_info> infos{
            {'H', kHealthy}, {'S', kStalled}, {'I', kIdle}, {'C', kClosing}};
        return infos.at(state);
    }

    // One socket's history: a state of infoOf, or '.' while it is missing.
    void play(std::string_view history) {
        for (const char step : history) {
            // The idle socket is always listed, because a dump without sockets gives no verdict
            // and the string would then lose a step. It takes port 1024 and the played socket
            // 1025.
            setFlows(step == '.' ? std::vector{kIdle} : std::vector{kIdle, infoOf(step)});
            poll(1);
        }
    }

    // Polls in which the dump lists, in this order, sockets by the last digit of their port and
    // their state: "1S2H" is port 1021 stalled and then port 1022 healthy.
    void list(const std::vector<std::string>& polls) {
        for (const std::string& listed : polls) {
            dump = [listed](NetlinkBuilder& reply) {
                for (size_t at = 0; at + 1 < listed.size(); at += 2) {
                    const auto port = static_cast<uint16_t>(1020 + listed[at] - '0');
                    reply.message(TCPDIAG_GETSOCK, socketBetween(Host::kWifiAddress, kPeer, port))
                        .attribute(INET_DIAG_INFO, infoOf(listed[at + 1]));
                }
            };
            poll(1);
        }
    }

    Dump dump = [](NetlinkBuilder&) {};
    Bytes diagRequest;
    uint32_t received = 0;
};

TEST_F(Transport, AsksTheKernelForEverySocketWithItsTcpInfo) {
    EXPECT_EQ(verdictsOver(1), "") << "no socket, no verdict";

    Bytes expected{76, 0, 0, 0, 18, 0, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, AF_INET, 0, 0, 14};
    // The bytes added here are zero, and apart from the two set below the request must match them
    // as well.
    expected.resize(76);
    expected[68] = 0xfe;
    expected[69] = 0x0f;
    EXPECT_EQ(diagRequest, expected);
}

TEST_F(Transport, OnlySocketsThatCrossTheWifisBackhaulCount) {
    inet_diag_msg otherFamily = socketBetween(Host::kWifiAddress, kPeer);
    otherFamily.idiag_family = AF_UNIX;
    // A counted socket gives "+-", since one sample is too few to judge and the second fails it.
    // The unmapped addresses end in the same four bytes as the mapped ones, so only the prefix
    // before those bytes tells them apart.
    const struct {
        const char* name;
        inet_diag_msg socket;
        const char* verdicts;
    } cases[] = {
        {"beyond the subnet", socketBetween("192.0.2.2", "192.0.3.1"), "+-"},
        {"within the subnet", socketBetween("192.0.2.2", "192.0.2.254"), ""},
        {"on cellular", socketBetween(Host::kCellAddress, kPeer), ""},
        {"mapped", socketBetween("::ffff:192.0.2.2", "::ffff:203.0.113.1"), "+-"},
        {"unmapped source", socketBetween("2001:db8::ffff:192.0.2.2", "::ffff:203.0.113.1"), ""},
        {"unmapped destination", socketBetween("::ffff:192.0.2.2", "::203.0.113.1"), ""},
        {"another family", otherFamily, ""},
    };
    for (const auto& test : cases) {
        dump = [&](NetlinkBuilder& reply) {
            reply.message(TCPDIAG_GETSOCK, test.socket).attribute(INET_DIAG_INFO, kStalled);
        };
        EXPECT_EQ(verdictsOver(2), test.verdicts) << test.name;
    }
}

TEST_F(Transport, TheWifisAddressFollowsItsStatus) {
    setFlows({kHealthy});
    host.wifiDown();
    EXPECT_EQ(verdictsOver(1), "");
    host.wifiUp(kSsid, kBssid);
    // An event that carries no data must not lose the address learnt from wifiUp.
    sampler->srmEventHandler(SRM_WLAN_STATUS_CHANGE_EVENT, nullptr, &*sampler);
    EXPECT_EQ(verdictsOver(1), "+");
    // This event reports a connection but no interface, so there is no address to match and even
    // the healthy socket is left out.
    host.raise(SRM_WLAN_STATUS_CHANGE_EVENT,
               OrvSrmNetworkStatusEventData{.status = NETWORK_CONNECTED, .ssid = kSsid});
    EXPECT_EQ(verdictsOver(1), "") << "no interface was named";
}

TEST_F(Transport, ReadsNoMoreOfAMessageThanIsThere) {
    const auto withInfoOf = [&](size_t length) {
        dump = [length](NetlinkBuilder& reply) {
            // The resize either cuts the info short or pads it with 0xff, which would upset the
            // verdict if it were read as one of the ages.
            Bytes info = bytesOf(kStalled);
            info.resize(length, 0xff);
            // Another attribute comes first, so the reader has to step over it to reach the info.
            reply.message(TCPDIAG_GETSOCK, socketBetween(Host::kWifiAddress, kPeer))
                .textAttribute(INET_DIAG_CONG, "cubic")
                .rawAttribute(INET_DIAG_INFO, info);
        };
        return verdictsOver(2);
    };
    EXPECT_EQ(withInfoOf(400), "+-");
    // tcpi_pmtu directly follows the last of the ages, so this is the shortest info that still
    // holds them all. A single byte holds only the state, and the socket then never counts as bad.
    EXPECT_EQ(withInfoOf(offsetof(tcp_info, tcpi_pmtu)), "+-");
    EXPECT_EQ(withInfoOf(1), "++");

    // Four messages that must be passed over: one of another type, one without info, one whose
    // attribute claims 200 bytes that are not there, and one too short for an inet_diag_msg.
    dump = [](NetlinkBuilder& reply) {
        const inet_diag_msg socket = socketBetween(Host::kWifiAddress, kPeer);
        reply.message(DCCPDIAG_GETSOCK, socket).attribute(INET_DIAG_INFO, kStalled);
        reply.message(TCPDIAG_GETSOCK, socket);
        reply.message(TCPDIAG_GETSOCK, std::pair(socket, rtattr{200, INET_DIAG_INFO}));
        reply.message(TCPDIAG_GETSOCK, socket.id);
    };
    EXPECT_EQ(verdictsOver(2), "");
}

TEST_F(Transport, ASampleJudgesTheGapOfASocketThatOnlyReceives) {
    const Client client(*this);
    // The gap is the age of the data less that of the acknowledgement: 500 - 100 = 400 is good and
    // 501 - 100 = 401 is bad. In the first case it is negative, 100 - 150, which must not wrap to
    // a large number. A sample is invalid if data came more than 3000 ms ago or was sent within
    // the last 3000 ms, or if the state is not established.
    const std::pair<tcp_info, TqSample::OrvTqeSampleResultType> cases[] = {
        {aged(100, 5000, 150), TqSample::GOOD},       {aged(500, 5000, 100), TqSample::GOOD},
        {aged(501, 5000, 100), TqSample::BAD},        {aged(3000, 3001, 0), TqSample::BAD},
        {aged(3001, 5000, 0), TqSample::INVALID},     {aged(500, 3000, 0), TqSample::INVALID},
        {aged(500, 5000, 0, 200), TqSample::INVALID},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(client.engine->computeTqSample(&test.first).result, test.second) << &test - cases;
    }
    EXPECT_EQ(client.engine->computeTqSample(nullptr).result, TqSample::INVALID);
}

TEST_F(Transport, ASocketIsJudgedOverItsWindow) {
    // In "SHHHHHH" the bad share is 1/6 at the sixth poll, still a failure, and 1/7 at the
    // seventh, a pass. Idle polls take up room in the window but are not judged: after "SS" both
    // judged samples stay bad until the eleventh poll pushes the first one out and leaves one, too
    // few to judge.
    const struct {
        const char* name;
        int windowSeconds;
        std::string history;
        std::string verdicts;
    } cases[] = {
        {"one sample is too few", 20, "IISS", "+++-"},
        {"one bad sample in seven is within bounds", 20, "SHHHHHH", "+-----+"},
        {"bad samples leave after ten polls", 20, "SSIIIIIIIII", "+---------+"},
        {"bad samples of a long window leave after twenty polls", 40, "SS" + std::string(19, 'I'),
         "+" + std::string(19, '-') + "+"},
        {"a missing socket is forgotten", 20, "SS.SS", "+-++-"},
        {"a closing socket is forgotten", 20, "SSCSS", "+-++-"},
        {"a window of nothing holds one sample", 0, "SSS", "+++"},
    };
    for (const auto& test : cases) {
        useProfile({{"TQETimeWindow", test.windowSeconds}});
        Client client(*this);
        play(test.history);
        EXPECT_EQ(client.verdicts, test.verdicts) << test.name;
    }
}

// One bad socket among five is within bounds, one among four is not.
TEST_F(Transport, EachSocketKeepsItsOwnRecordHoweverTheDumpListsThem) {
    // In the first case socket 1 is one bad among five at the second poll and passes. At the
    // third, socket 5 is missing and it is one among four. At the fourth, sockets 5 and 6 have a
    // single sample each and do not count yet; at the fifth it is one among six.
    const struct {
        const char* name;
        std::vector<std::string> polls;
        const char* verdicts;
    } cases[] = {
        {"in a new order each time",
         {"1S2H3H4H5H", "5H4H3H2H1S", "2H3H1S4H", "6H1S2H3H4H5H", "1S2H3H4H5H6H"},
         "++--+"},
        {"twice in one dump, which the second time makes bad or drops",
         {"1H2H3H4H", "1H2H3H4H1S", "1H2H2C3H4H5H", "1H2H3H4H5H"},
         "+---"},
    };
    // In the second case socket 1 holds H, H, S after the second poll, because both of its entries
    // are recorded, and a third of them is bad. In the third poll the closing entry wipes socket
    // 2's record, so it starts again with one sample in the fourth.
    for (const auto& test : cases) {
        Client client(*this);
        list(test.polls);
        EXPECT_EQ(client.verdicts, test.verdicts) << test.name;
    }
}

TEST_F(Transport, MoreThanAFifthOfTheJudgedSocketsMustBeBad) {
    setFlows({kStalled, kHealthy, kHealthy, kHealthy, kHealthy});
    EXPECT_EQ(verdictsOver(2), "++");
    // The idle socket is listed but not judged, which leaves one bad among four, not among five.
    setFlows({kStalled, kHealthy, kHealthy, kHealthy, kIdle});
    EXPECT_EQ(verdictsOver(2), "+-");
}

TEST_F(Transport, StalledSocketsFailOnlyWhileTheAverageThroughputIsLow) {
    Client client(*this);
    setFlows({kStalled});
    // The first poll adds 500'000 and stays below the limit; the second passes it. The difference
    // has to be taken modulo 2^32 to remain 500'000.
    received = UINT32_MAX - 600'000;  // wraps in the second poll
    poll(2, 2'000'000);
    // Each poll keeps four fifths of the old average and adds a fifth of the new rate, here zero:
    // 2 * 0.8 = 1.6, and so on. The fourth result is the first below 1 Mbit/s.
    poll(4);  // 1.6, 1.28, 1.02 and 0.82 Mbit/s
    EXPECT_EQ(client.verdicts, "+++++-");

    // The average shrinks towards zero, and must not then be taken for one that has not begun.
    poll(200);
    EXPECT_EQ(client.verdicts.substr(6), std::string(200, '-')) << "no second grace for the start";
}

TEST_F(Transport, TheThroughputThresholdIsNoMoreThanCellularOffers) {
    setFlows({kStalled});
    // The limits that show are 1 Mbit/s on LTE, from the profile, 250 kbit/s on UMTS and none on
    // an unknown type. A rate equal to the limit is enough.
    const auto verdictsAt = [&](orv_rat_subtype subtype, uint32_t bitsPerSecond) {
        host.cellUp(subtype);
        Client client(*this);
        poll(2, bitsPerSecond);
        return client.verdicts;
    };
    EXPECT_EQ(verdictsAt(SUBTYPE_LTE, 1'000'000), "++");
    EXPECT_EQ(verdictsAt(SUBTYPE_LTE, 999'000), "+-");
    EXPECT_EQ(verdictsAt(SUBTYPE_UMTS, 250'000), "++");
    EXPECT_EQ(verdictsAt(SUBTYPE_UMTS, 249'000), "+-");
    EXPECT_EQ(verdictsAt(SUBTYPE_UNKNOWN, 0), "++");
}

TEST_F(Transport, APollAfterNoTimeDoesNotSpoilTheAverage) {
    Client client(*this);
    setFlows({kStalled});
    poll(2);
    received += 1000;
    // No virtual time has passed since the last poll, so these bytes have no interval to be
    // divided by. An endless rate in the average would turn this verdict and the later ones into
    // passes.
    sampler->updateDBDResult();
    poll(1);
    EXPECT_EQ(client.verdicts, "+---");
}

TEST_F(Transport, TrimDropsOldSamplesAndPurgeEverything) {
    Client client(*this);
    play("SSSH");
    // The three oldest samples go and only H stays. The next H makes 0 bad of 2, a pass, and the S
    // after it 1 of 3, a failure.
    client.engine->trim(3);
    play("HSSS");
    // Asking for more than the record holds empties it, so the socket begins again with "+-", just
    // as after purge().
    client.engine->trim(100);
    play("SS");
    client.engine->purge();
    play("SS");
    EXPECT_EQ(client.verdicts,
              "+---"
              "+---"
              "+-"
              "+-");
}

TEST_F(Transport, PollsOnlyWhileAnEngineIsEnabled) {
    setFlows({kHealthy});
    Client first(*this);
    Client second(*this);
    // The constructor has attached this engine already; attaching it again must not give it two
    // verdicts in a poll.
    sampler->Attach(first.engine.get());
    // With false the engine is only paused and stays known to the sampler. With true it is
    // removed, which is why the second such call for first, below, fails.
    sampler->Detach(second.engine.get(), false);
    poll(1);
    sampler->Detach(first.engine.get(), false);
    EXPECT_EQ(host.loop.timerCount(), 0U);
    sampler->Attach(second.engine.get());
    poll(2);

    EXPECT_EQ(first.verdicts, "+");
    EXPECT_EQ(second.verdicts, "++");
    EXPECT_EQ(sampler->Detach(first.engine.get(), true), ORV_RET_OK);
    EXPECT_EQ(sampler->Detach(first.engine.get(), true), ORV_RET_ERROR);
    EXPECT_EQ(sampler->Attach(nullptr), ORV_RET_ERROR);
    // Each attach names the sampling timer, which has no id while the sampling is stopped.
    const auto stopped = testing::EndsWith("sampleTimeId=-1");
    const auto running = testing::ContainsRegex("sampleTimeId=[1-9][0-9]*$");
    // The five lines are from the two constructors, the repeated attach of first, the return of
    // second after both were paused, and the refused null, which is logged as well.
    EXPECT_THAT(loggedLines({"sampleTimeId="}),
                ElementsAre(stopped, running, running, stopped, running));
}

TEST_F(Transport, AVerdictMayDetachOrDestroyAnyEngine) {
    setFlows({kHealthy});
    Client first(*this);
    Client destroyed(*this);
    Client paused(*this);
    Client last(*this);
    // The engine is destroyed inside its own callback, so nothing may use it once the callback
    // returns, and the walk over the engines has to bear others vanishing or pausing ahead of it.
    first.whenCalled = [&] {
        first.engine.reset();
        destroyed.engine.reset();
        sampler->Detach(paused.engine.get(), false);
    };
    // Leaving and coming back within one poll must not bring a second verdict in that poll.
    last.whenCalled = [&] {
        sampler->Detach(last.engine.get(), true);
        sampler->Attach(last.engine.get());
    };
    poll(3);

    EXPECT_EQ(first.verdicts, "+");
    EXPECT_EQ(destroyed.verdicts + paused.verdicts, "");
    EXPECT_EQ(last.verdicts, "+++");
    sampler.reset();
    EXPECT_EQ(host.loop.timerCount(), 0U);
}

TEST_F(Transport, TheFirstSamplerStaysTheInstance) {
    // The second sampler comes and goes while the first lives; it must neither replace the
    // instance nor clear it on its way out.
    std::make_unique<TQSampling>(host.timer, host.com, false).reset();
    EXPECT_EQ(TQSampling::getInstance(), &*sampler);
    sampler.reset();
    EXPECT_EQ(TQSampling::getInstance(), nullptr);
}

TEST(SocketIdentifier, OrdersByAddressesAsNumbersAndThenByPorts) {
    const auto end = [](uint32_t address, uint16_t port) {
        return BrelVeshSockAddrUnion{.v4 = {AF_INET, htons(port), {htonl(address)}}};
    };
    // The order is source address, source port, destination address, destination port. 1 and 256
    // are used because in network order a little-endian host would read them as 0x01000000 and
    // 0x00010000, the wrong way round.
    const std::pair<BrelVeshSockAddrUnion, BrelVeshSockAddrUnion> ends[] = {
        {end(1, 1), end(1, 1)},
        {end(1, 1), end(1, 256)},
        {end(1, 1), end(256, 1)},
        {end(1, 256), end(1, 1)},
        {end(256, 1), end(1, 1)}};
    std::vector<SocketIdentifier> ascending;
    for (const auto& [from, to] : ends) ascending.emplace_back(from, to);
    for (size_t a = 0; a < ascending.size(); ++a) {
        for (size_t b = 0; b < ascending.size(); ++b) {
            EXPECT_EQ(ascending[a] < ascending[b], a < b);
            EXPECT_EQ(ascending[a] == ascending[b], a == b);
            EXPECT_EQ(ascending[a].isOf(ends[b].first, ends[b].second), a == b);
        }
    }
    // An IPv6 end is left to a comparison of whole identifiers.
    BrelVeshSockAddrUnion mapped;
    const in6_addr address{{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 1}}};
    BrelSetupVeshSockAddr(mapped, AF_INET6, &address, htons(1));
    EXPECT_TRUE(SocketIdentifier(mapped, ends[0].second) == ascending[0]);
    // So false from isOf does not prove that the sockets differ when an end is IPv6; the line
    // above finds these two equal.
    EXPECT_FALSE(ascending[0].isOf(mapped, ends[0].second));
}

// A record's window against a plain queue of the same samples, while it goes round its ring, grows
// and shrinks.
TEST_F(Transport, AWindowKeepsTheLatestSamplesInOrderWithTheirCounts) {
    Client client(*this);
    TqRecord record;
    std::deque<TqSample::OrvTqeSampleResultType> expected;
    uint32_t next = 0;
    const auto add = [&](int windowSeconds, int samples) {
        useProfile({{"TQETimeWindow", windowSeconds}});
        // One sample per poll: 20 s holds 10 samples, 32 s 16, 60 s 30 and 200 s 100.
        const auto window =
            static_cast<size_t>(std::chrono::seconds(windowSeconds) / TQSampling::kPeriod);
        for (int sample = 0; sample < samples; ++sample) {
            // The results go on in turn from call to call, so neighbours always differ and a
            // window shifted by one slot is noticed.
            const auto result = static_cast<TqSample::OrvTqeSampleResultType>(next++ % 3);
            client.engine->addTqSample(record, {result});
            if (expected.size() >= window) {
                // This leaves window - 1 samples, room for the new one. After a shrink it drops
                // many at once: from 30 samples to 9, and then the tenth is added.
                expected.erase(expected.begin(), expected.end() - window + 1);
            }
            expected.push_back(result);
        }
        const TqSampleWindow& actual = record.samples;
        ASSERT_EQ(actual.size(), expected.size()) << windowSeconds;
        for (size_t index = 0; index < expected.size(); ++index) {
            EXPECT_EQ(actual[index].result, expected[index]) << windowSeconds << " at " << index;
        }
        for (const auto result : {TqSample::INVALID, TqSample::BAD, TqSample::GOOD}) {
            EXPECT_EQ(actual.count(result), std::ranges::count(expected, result)) << windowSeconds;
        }
    };
    // The six calls leave 10, 16, 26, 30, 10 and 70 samples in the window.
    add(20, 47);   // round the ring inside the record several times
    add(32, 40);   // a window as long as its ring, whose every sample takes its oldest's slot
    add(60, 10);   // grow out of a ring that has wrapped
    add(60, 40);   // round the larger ring
    add(20, 3);    // shrink across its end
    add(200, 60);  // grow twice, the first time out of a wrapped ring
}

// The platform knows no Wi-Fi network here, so nothing is ever sent: a name cannot be resolved, and
// with an address the socket cannot be put on the network.
class Backhaul : public Transport {
protected:
    Backhaul() { useServerUri("http://icd.test/check"); }

    // The base constructor has already run start(), so there is a sampler to attach to.
    Client client{*this};
    Asker asker;
};

TEST_F(Backhaul, ASocketThatCannotBePutOnTheWifiIsAPass) {
    // An address needs no lookup, so the test gets as far as its socket. The failure there is a
    // local one that says nothing about the backhaul, hence OK and no alarm.
    useServerUri("http://127.0.0.1/check");
    ask(asker);
    EXPECT_THAT(asker.replies(), ElementsAre(BREL_RET_OK));
    EXPECT_EQ(client.alarms, 0);
}

TEST_F(Backhaul, AFailureThatNobodyActsOnIsAnsweredAtOnce) {
    Client deaf(*this);
    Client paused(*this);
    Client destroyed(*this);
    deaf.engine->setBbdDisabled(true);
    sampler->Detach(paused.engine.get(), false);
    // The client was attached first, so its callback destroys this engine before its turn comes.
    client.whenCalled = [&] { destroyed.engine.reset(); };

    ask(asker);
    runFor(1min);

    EXPECT_THAT(asker.replies(), ElementsAre(BREL_RET_ERROR));
    // A paused engine is still told of a broken backhaul, while one with setBbdDisabled(true) is
    // not. As no client declares a failure, the reply is not held, and the minute above brings no
    // second one.
    EXPECT_THAT((std::array{client.alarms, deaf.alarms, paused.alarms, destroyed.alarms}),
                ElementsAre(1, 0, 1, 0));
}

TEST_F(Backhaul, RepliesAreHeldUntilTheMoveToCellularHappensOrCannot) {
    Client later(*this);
    client.declaresFailure = true;
    // The destroyed sampler has to come last, since the loop never creates another and ask() needs
    // one.
    const struct {
        const char* name;
        std::function<void()> release;
        int result;
    } cases[] = {
        {"moved", [&] { host.setDefaultNetwork(ORV_RAT_WWAN); }, BREL_RET_OK},
        {"cellular lost", [&] { host.cellDown(); }, BREL_RET_ERROR},
        {"sampling resumed", [&] { sampler->tqeEnable(); }, BREL_RET_ERROR},
        {"sampler destroyed", [&] { sampler.reset(); }, BREL_RET_ERROR},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        later.alarms = 0;
        ask(asker);
        ask(asker);
        // Neither cellular coming up nor the Wi-Fi being the default network counts as a move, so
        // both replies stay held. The two calls also undo what the previous case did to the host.
        host.cellUp(SUBTYPE_LTE);
        host.setDefaultNetwork(ORV_RAT_WLAN);
        EXPECT_THAT(asker.replies(), IsEmpty());
        EXPECT_EQ(later.alarms, 1);

        test.release();
        EXPECT_THAT(asker.replies(), ElementsAre(test.result, test.result));
    }
}

TEST_F(Backhaul, AMoveMadeFromInsideTheFailureReleasesItsReply) {
    client.declaresFailure = true;
    // The move happens before onBrokenBackhaul returns true, so the sampler hears of it before it
    // has a failure to wait on. The reply must not then be held for a move that is already over.
    client.whenCalled = [&] { host.setDefaultNetwork(ORV_RAT_WWAN); };
    ask(asker);
    EXPECT_THAT(asker.replies(), ElementsAre(BREL_RET_OK));
}

TEST_F(Backhaul, TestsAreAMinuteApartAndNeverOverlap) {
    ask(asker);
    const size_t idle = openDescriptorCount();
    // A test is still refused 60.999 s after the last one and accepted at 61 s.
    runFor(60'999ms);
    EXPECT_EQ(sampler->detectBrokenBackhaul(asker.fd()), BREL_RET_SKIPPED);
    runFor(1ms);
    EXPECT_EQ(sampler->detectBrokenBackhaul(asker.fd()), BREL_RET_PENDING);
    // By the clock the interval is long over, so what refuses this request is the test still under
    // way.
    standin::advanceVirtualClock(2min);
    EXPECT_EQ(sampler->detectBrokenBackhaul(asker.fd()), BREL_RET_SKIPPED);

    // Destroying the sampler answers the unfinished test with an error; the other error is from
    // the first ask().
    sampler.reset();
    awaitDescriptorCount(idle);
    EXPECT_THAT(asker.replies(), ElementsAre(BREL_RET_ERROR, BREL_RET_ERROR));
}

TEST_F(Backhaul, ARequestThatCannotBeTestedIsRefusedAndLeavesNothing) {
    const size_t idle = openDescriptorCount();
    // A refusal is told by the return value alone, with no reply on the socket. It may leave no
    // descriptor behind, and no timer besides the one for sampling.
    const auto expectRefusal = [&](const char* why) {
        EXPECT_EQ(sampler->detectBrokenBackhaul(asker.fd()), BREL_RET_ERROR) << why;
        EXPECT_EQ(openDescriptorCount(), idle) << why;
        EXPECT_EQ(host.loop.timerCount(), 1U) << why;
    };
    client.engine->setBbdDisabled(true);
    expectRefusal("nobody wants to know");
    client.engine->setBbdDisabled(false);
    // Among these are another scheme, a missing path and a missing host.
    for (const char* uri : {"https://icd.test/check", "http://icd.test", "http:///check", ""}) {
        useServerUri(uri);
        expectRefusal(uri);
    }
    useServerUri("http://icd.test/check");
    standin::setClockFailing(true);
    expectRefusal("no clock");
    standin::setClockFailing(false);
    // This comes last because nothing puts the detector back, whereas the earlier obstacles are
    // removed again.
    icd.reset();
    expectRefusal("no connectivity detector");

    runFor(1min);
    EXPECT_THAT(asker.replies(), IsEmpty());
}

TEST_F(Backhaul, AnAskerThatHasGoneDoesNotEndTheHost) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const UniqueFd hostEnd(ends[0]);
    close(ends[1]);
    // By default SIGPIPE ends the process, so if the write to the closed peer raised it, the whole
    // test program would die here. The write has to fail with EPIPE instead, which is then logged.
    std::signal(SIGPIPE, SIG_DFL);

    sampler->handleConnectTestResult(hostEnd.get(), true);

    EXPECT_EQ(logged("Unable to send selection/synchronization response:-1 (Broken pipe)"), 1U);
}

}  // namespace
