/*
 * Checks three helpers by their visible output: the feature switch behind a system property, the
 * table dump in the log and the text form of a socket address.
 */
#include "base/BrelUtils.h"
#include "base/BrelVeshSockAddrUnion.h"
#include "base/SqliteStatement.h"
#include "support/HostTest.h"

namespace {

using Utilities = HostTest;

TEST_F(Utilities, TheFeatureLevelEnablesItsFeatures) {
    // The hexadecimal form counts like the decimal one, while "2" and an empty value enable
    // neither feature. Feature 2 stays off at each of these levels.
    const struct {
        const char* level;
        bool basic;
        bool selection;
    } cases[] = {
        {"", false, false}, {"1", true, false},  {"2", false, false},
        {"3", true, true},  {"0x3", true, true},
    };
    for (const auto& test : cases) {
        standin::setProperty(kFeatureProperty, test.level);
        EXPECT_EQ(BrelUtils::isFeatureEnabled(kFeatureBasic), test.basic) << test.level;
        EXPECT_EQ(BrelUtils::isFeatureEnabled(kFeatureSelection), test.selection) << test.level;
        EXPECT_FALSE(BrelUtils::isFeatureEnabled(2));
    }
}

TEST_F(Utilities, ATableDumpAlignsItsColumns) {
    sql("/a.db", "CREATE TABLE t(id, name); INSERT INTO t VALUES (1, 'a'), (333, NULL);");
    sqlite3* db = nullptr;
    sqlite3_open(pathOf("/a.db").c_str(), &db);
    const SqliteDatabase owner(db);

    BrelUtils::dumpDb(db, "a.db", {"t", "missing"});

    // A column is as wide as its longest entry: 333 makes the first three wide and null the second
    // four. A missing table adds its error to the log.
    for (const char* line : {"|id |name|", "|1  |a   |", "|333|null|", "no such table: missing"}) {
        EXPECT_EQ(logged(line), 1U) << line;
    }
}

TEST(SocketAddress, HasATextForEitherFamilyAndNoneWithout) {
    BrelVeshSockAddrUnion address;
    EXPECT_EQ(address.toString(), "");
    // One object is reused for both families, so the IPv4 text must show nothing left from the
    // IPv6 address. Ports are passed in network order.
    BrelSetupVeshSockAddr(address, AF_INET6, &in6addr_loopback, htons(8080));
    EXPECT_EQ(address.toString(), "::1:8080");
    const in_addr_t loopback = htonl(INADDR_LOOPBACK);
    BrelSetupVeshSockAddr(address, AF_INET, &loopback, htons(443));
    EXPECT_EQ(address.toString(), "127.0.0.1:443");
}

}  // namespace
