/*
 * Checks when a virtual month ends for a given hardware address and local date, both in
 * BrelVirtualMonthOffset and in the reset time that the connectivity detector stores. Each case
 * sets the address and the date before compute() and only then asks the two for their next reset.
 */
#include "base/BrelVirtualMonthOffset.h"
#include "base/Clock.h"
#include "connectivity/BrelInetConnectivityDetector.h"
#include "support/NetworkTest.h"

namespace {

class VirtualMonth : public NetworkTest {
protected:
    // Two hours ahead of UTC, and three from the end of March.
    VirtualMonth() {
        setenv("TZ", "EET-2EEST,M3.5.0/3,M10.5.0/4", 1);
        tzset();
    }

    static time_t localTime(const char* text) {
        // With -1, mktime itself decides on summer time, which 2026-04-16 has and 2026-03-10 has
        // not.
        tm date{.tm_isdst = -1};
        strptime(text, "%F %R", &date);
        return mktime(&date);
    }

    long connectivityResetAfter(time_t now) {
        const std::string store = "/data/vendor/connectivity/icd_hist.db";
        std::filesystem::remove(pathOf(store));
        BrelInetConnectivityDetector detector(&host.timer);
        EXPECT_TRUE(detector.init());
        detector.getVirtualMonthOffset();
        detector.checkNextIcdReset(now);
        return std::stol(sql(store, "SELECT resettime FROM icd_server_params;").at(0));
    }
};

TEST_F(VirtualMonth, StartsOnTheDayThatTheHardwareAddressGives) {
    const char* const kDay0 = "02:00:1f:00:00:00";
    const char* const kDay1 = "02:00:01:00:00:00";
    const char* const kDay16 = "00:11:22:33:44:55";
    const char* const kDay30 = "02:00:1e:00:00:00";
    // Days that a month lacks are carried over: day 30 of February 2026 is 2 March, and day 0 of
    // April is 31 March. Once that moment has come, the next is day 0 of May, 30 April.
    const struct {
        const char* mac;
        const char* now;
        const char* next;
        // The two differ only in the last row: 01:00 on 1 February is still 23:00 on 31 January in
        // UTC, so the following month is February by UTC but March by local time.
        const char* nextByUtc = next;
    } cases[] = {
        {kDay16, "2026-03-10 09:00", "2026-04-16 00:00"},
        {kDay16, "2026-12-20 09:00", "2027-01-16 00:00"},
        {kDay30, "2026-01-10 09:00", "2026-03-02 00:00"},
        {kDay0, "2026-03-10 09:00", "2026-03-31 00:00"},
        {kDay0, "2026-03-31 00:00", "2026-04-30 00:00"},
        {kDay1, "2026-02-01 01:00", "2026-03-01 00:00"},
        {kDay16, "2026-02-01 01:00", "2026-03-16 00:00", "2026-02-16 00:00"},
    };
    for (const auto& [mac, now, next, nextByUtc] : cases) {
        SCOPED_TRACE(std::string(mac) + " at " + now);
        shell(std::string("ip link set wlan0 address ") + mac);
        standin::setVirtualDate(std::chrono::seconds(localTime(now)));
        BrelVirtualMonthOffset::compute();

        long resetTime = epochSeconds();
        // A time equal to now is already due, so the first call moves it on and the second finds
        // it in the future.
        EXPECT_TRUE(BrelVirtualMonthOffset::resetIfRequired(&resetTime));
        EXPECT_FALSE(BrelVirtualMonthOffset::resetIfRequired(&resetTime));
        EXPECT_EQ(resetTime, localTime(next));
        EXPECT_EQ(connectivityResetAfter(epochSeconds()), localTime(nextByUtc));
    }
}

TEST_F(VirtualMonth, TheOffsetIsComputedOnceTheHostIsReady) {
    long resetTime = 0;
    for (const bool ready : {false, true}) {
        host.resources.ready = ready;
        BrelVirtualMonthOffset::resetIfRequired(&resetTime);
        EXPECT_EQ(BrelVirtualMonthOffset::isValid(), ready);
        EXPECT_GT(resetTime, epochSeconds());
    }
}

}  // namespace
