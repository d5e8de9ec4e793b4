/*
 * Feeds hand-built netlink replies to the byte counter and checks which number it reads for wlan0.
 * countFrom() installs a reply for the simulated kernel, makes one query and returns nothing when
 * the counter reports an error. The replies are whole, cut short, oddly sized or led by an error,
 * so the tests fix how far the parser may read.
 */
#include <sys/socket.h>

#include "NetlinkBuilder.h"
#include "base/BrelByteCounter.h"
#include "support/HostTest.h"

namespace {

using standin::Bytes;
using standin::bytesOf;
using standin::NetlinkBuilder;

class ByteCounter : public HostTest {
protected:
    using Answer = std::function<Bytes(NetlinkBuilder)>;

    ByteCounter() { counter.InitializeLinks(&socket); }

    std::optional<uint32_t> countFrom(const Answer& answer) {
        // The installed handler refers to the caller's answer, so it is valid just for the query
        // made below.
        host.netlink = [&](int, std::span<const uint8_t> request) {
            lastRequest.assign(request.begin(), request.end());
            return answer(NetlinkBuilder(request));
        };
        uint32_t bytes = 0;
        if (counter.getByteCount(&bytes, "wlan0") != ORV_RET_OK) return std::nullopt;
        return bytes;
    }

    // Starts a link message that has a name and nothing else, to which the caller adds the
    // attributes it needs.
    static NetlinkBuilder& named(NetlinkBuilder& reply) {
        return reply.message(RTM_NEWLINK, ifinfomsg{}).textAttribute(IFLA_IFNAME, "wlan0");
    }

    BrelNetlinkSocket socket{NETLINK_ROUTE, 0, false};
    BrelByteCounter counter;
    Bytes lastRequest;
};

TEST_F(ByteCounter, PicksTheNamedLinkOutOfADump) {
    // The neighbours differ from the wanted name by one missing or one extra character, so a match
    // on a prefix would give 1 or 3.
    const auto dump = [](NetlinkBuilder reply) {
        return reply.link("wlan", 1).link("wlan0", 2).link("wlan01", 3).bytes();
    };
    EXPECT_EQ(countFrom(dump), 2U);
    EXPECT_EQ(lastRequest, (Bytes{17, 0, 0, 0, 18, 0, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The next number would wrap to 0, which is skipped, and the request goes out with 1.
    socket.seq = UINT32_MAX;
    EXPECT_EQ(countFrom(dump), 2U);
    EXPECT_EQ(socket.seq, 1U) << "0 would ask for the notifications";
}

TEST_F(ByteCounter, ReadsNoMoreThanAnAttributeHolds) {
    const auto withStatistics = [&](const Bytes& statistics) {
        return countFrom([&](NetlinkBuilder reply) {
            return named(reply).rawAttribute(IFLA_STATS, statistics).bytes();
        });
    };
    // The count is the third 32-bit value, so 12 bytes are enough and a longer block is fine. With
    // 8 bytes or no block at all there is no result.
    EXPECT_EQ(withStatistics(bytesOf(std::array<uint32_t, 3>{1, 2, 3})), 3U);
    EXPECT_EQ(withStatistics(bytesOf(std::array<uint32_t, 40>{1, 2, 3})), 3U);
    EXPECT_EQ(withStatistics(bytesOf(std::array<uint32_t, 2>{1, 2})), std::nullopt);
    EXPECT_EQ(countFrom([](NetlinkBuilder reply) { return named(reply).bytes(); }), std::nullopt);
}

// The character '0' has the code 48, which is the 44 bytes of data plus the 4 of the attribute
// header. The four-letter name needs no padding, so that length follows it directly.
TEST_F(ByteCounter, ANameWithoutATerminatorEndsWithItsAttribute) {
    // The next attribute's length would complete "wlan" to "wlan0".
    const Bytes statistics('0' - sizeof(rtattr));
    const auto unterminated = [&](NetlinkBuilder reply) {
        return reply.message(RTM_NEWLINK, ifinfomsg{})
            .rawAttribute(IFLA_IFNAME, {'w', 'l', 'a', 'n'})
            .rawAttribute(IFLA_STATS, statistics)
            .link("wlan0", 7)
            .bytes();
    };
    EXPECT_EQ(countFrom(unterminated), 7U);
}

TEST_F(ByteCounter, ATruncatedMessageIsAnError) {
    const size_t whole = NetlinkBuilder().link("wlan0", 7).bytes().size();
    // Cutting starts at 4 bytes because the length field itself must exist to be overwritten
    // below.
    for (uint32_t length = sizeof length; length < whole; ++length) {
        for (const bool headerAgrees : {false, true}) {
            const auto cut = [&](NetlinkBuilder reply) {
                const Bytes full = reply.link("wlan0", 7).bytes();
                Bytes bytes(full.begin(), full.begin() + length);
                // The header either still claims the full size or is made to match the cut, and
                // both must be refused.
                if (headerAgrees) std::memcpy(bytes.data(), &length, sizeof length);
                return bytes;
            };
            EXPECT_EQ(countFrom(cut), std::nullopt) << length;
        }
    }
}

TEST_F(ByteCounter, AnErrorReplyEndsTheRead) {
    // The link behind the error is valid, so a reader that went on would return 7.
    const auto errorFirst = [](NetlinkBuilder reply) {
        return reply.message(NLMSG_ERROR, nlmsgerr{-EPERM}).link("wlan0", 7).bytes();
    };
    EXPECT_EQ(countFrom(errorFirst), std::nullopt);
}

TEST_F(ByteCounter, NullArgumentsAreRefusedBeforeAnythingIsSent) {
    uint32_t bytes = 0;
    EXPECT_EQ(counter.getByteCount(nullptr, "wlan0"), ORV_RET_ERROR);
    EXPECT_EQ(counter.getByteCount(&bytes, nullptr), ORV_RET_ERROR);
    // The sequence number is still 0, so no request was made.
    EXPECT_EQ(socket.seq, 0U);
}

}  // namespace
