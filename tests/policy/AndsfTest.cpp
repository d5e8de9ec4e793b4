/*
 * Checks the policy store that reads parameters and routing rules from an SQLite database. A test
 * installs the example database with some statements applied, which also makes the store drop the
 * one it had, and then asks for parameters, a bitrate threshold or the access types allowed to a
 * socket. Most routing tests start from a single rule that matches every socket, so that one added
 * row or condition accounts for a changed answer. Others alter, lock, damage or replace the file
 * while the store is using it, and check that the answers follow the contents and that repeated
 * lookups stay cheap.
 */
#include <arpa/inet.h>

#include "PolicyTest.h"

namespace {

using testing::ElementsAre;
using Rats = std::vector<orv_rat_type>;

constexpr orv_rat_type kCell = ORV_RAT_WWAN;
constexpr orv_rat_type kWifi = ORV_RAT_WLAN;
// The answer when no rule decides. It differs from an empty list, which a rule gives when its rows
// exclude both accesses.
constexpr orv_rat_type kNoRule = ORV_RAT_OTHER;

// Holds single and double quotes, a printf conversion and an SQL comment mark. Pasted into a
// statement or used as a format it would change the meaning, so it matches its rows only if it is
// passed on as plain data.
constexpr const char* kQuoted = R"(x' OR '1'='1" %s;--)";
// The same text as an SQL literal, with each single quote doubled.
const std::string kQuotedLiteral = R"('x'' OR ''1''=''1" %s;--')";

// Rule 1 matches every socket and allows Wi-Fi alone.
const std::string kOneRule = R"(
    DELETE FROM flowbased; DELETE FROM ip_flows; DELETE FROM routing_criteria;
    DELETE FROM time_of_day; DELETE FROM routing_rule;
    INSERT INTO flowbased VALUES (1, 1, 5);
    INSERT INTO routing_rule VALUES (1, 3, NULL, 1);)";

class AndsfTest : public PolicyTest {
protected:
    // The refresh has to follow the writing, as it makes the store open the new file. Empty
    // statements install the example unchanged.
    void install(const std::string& statements) {
        device.writeAndsf(statements);
        OrvAndsfPolicy::refreshDatabase();
    }

    static BrelAndsfParams paramsFor(const std::string& ssid) {
        BrelAndsfParams params;
        EXPECT_TRUE(store().getBrelAndsfParams(ssid, &params));
        return params;
    }

    // From 192.0.2.2:40000.
    static Rats route(const char* app = "browser", const char* server = "198.51.100.7",
                      uint16_t port = 443) {
        // Addresses and ports are passed in network byte order; inet_addr() already returns it.
        return store().getAccessType({inet_addr("192.0.2.2")}, htons(40000), {inet_addr(server)},
                                     htons(port), app);
    }
};

TEST_F(AndsfTest, TheLastHuxRowCountsAndAnyBeginningOfTrueIsTrue) {
    // Rows are merged column by column. The 8 of the last row replaces the 5, but its NULL leaves
    // the time from the first row, where '30s' is read as 30.
    install("INSERT INTO hux VALUES ('t', 't', '30s', 5), ('TRUE', NULL, NULL, 8)");
    const BrelAndsfParams params = paramsFor("");
    EXPECT_FALSE(params.BQE_Disabled);
    EXPECT_TRUE(params.ICD_Disabled);
    EXPECT_EQ(params.MaxAuthTime, 30U);
    EXPECT_EQ(params.IcdBanRetest, 8U);
}

TEST_F(AndsfTest, AnAccessPointGetsItsOwnTqeRowsOrElseTheGeneralOnes) {
    // The NULL rows in the first three tables must not break the reading. The update gives the
    // access point's name to the rows with an ID above 8, the ones inserted here, and leaves the
    // example's own rows general.
    install(R"(
        INSERT INTO auth_apps VALUES (NULL);
        INSERT INTO icd_apids VALUES (NULL);
        INSERT INTO icd_config_set VALUES (NULL);
        INSERT INTO tqe_thresholds (Name, Value) VALUES
            ('RatioThresh', 'abc'), ('RatioThresh', 'nan'), ('RatioThresh', '1e40'),
            ('RatioThresh', ''), ('RatioThresh', '0.3'), ('RatioThresh', '0.4'),
            ('DGIMThresh', '65537'), ('DBDTputThresh', '5000000'), ('TQETimeWindow', '30'),
            ('BBD_Disabled', 't'), ('DBD_Disabled', NULL), (NULL, '1'), ('TQ_THRESH', '0.9');
        UPDATE tqe_thresholds SET APID = )" +
            kQuotedLiteral + " WHERE ID > 8");

    // 65537 is stored in 16 bits and becomes 1. Of the values for RatioThresh the first four are
    // no number, not finite, too large or empty, so 0.3 is the first usable one, and the later 0.4
    // does not replace it.
    EXPECT_EQ(paramsFor(kQuoted).TQECfg, (BrelTqeConfigType{.BBD_Disabled = false,
                                                            .DGIMThresh = 1,
                                                            .DBDTputThresh = 5'000'000,
                                                            .TQETimeWindow = 30,
                                                            .RatioThresh = 0.3F}));
    // The last name, put between quotes unescaped, would make a condition that is true for every
    // row. It has to be treated like an unknown access point.
    for (const char* other : {kSsid, "", "' OR ''='"}) {
        EXPECT_EQ(paramsFor(other).TQECfg,
                  (BrelTqeConfigType{.BBD_Disabled = false, .DBD_Disabled = false}));
    }
}

TEST_F(AndsfTest, TheBqeThresholdIsThatOfTheLowestIdAndFallsBackToTheGeneralOne) {
    // Ids 7 and 3 both get the quoted name, while the example's lower ids keep theirs. Id 3 wins
    // although it was inserted second, and of its two LTE rows the first one counts.
    install("INSERT INTO bqe_apids (Id) VALUES (7), (3); UPDATE bqe_apids SET apId = " +
            kQuotedLiteral + R"( WHERE Id > 2;
            INSERT INTO bqe_thresholds VALUES (7, 'LTE', 70), (3, 'LTE', 30), (3, 'LTE', 31))");
    // The optional keeps a failed lookup apart from a threshold of 0.
    const auto threshold = [](const char* ssid, orv_rat_subtype subtype) {
        unsigned bps = 0;
        return store().getBqeThreshold(ssid, subtype, bps) ? std::optional(bps) : std::nullopt;
    };
    EXPECT_EQ(threshold(kQuoted, SUBTYPE_LTE), 30U);
    // Id 3 has no row for UMTS, so the general value is used.
    EXPECT_EQ(threshold(kQuoted, SUBTYPE_UMTS), 300'000U);
    EXPECT_EQ(threshold(nullptr, SUBTYPE_LTE), 2'000'000U);
    EXPECT_EQ(threshold(kSsid, SUBTYPE_GPRS), std::nullopt);
}

TEST_F(AndsfTest, AMissingDatabaseIsOpenedOnceItIsThere) {
    BrelAndsfParams params;
    EXPECT_FALSE(store().getBrelAndsfParams(kSsid, &params));
    EXPECT_EQ(store().getPolicyLastModificationTime(), 0U);
    EXPECT_THAT(route(), ElementsAre(kNoRule));
    // Looking for a missing database must not create an empty one in its place.
    EXPECT_FALSE(std::filesystem::exists(pathOf(kAndsfPath)));

    OrvAndsfPolicy::setDbLocation("/elsewhere.db");
    device.writeAndsf(kOneRule + "INSERT INTO andsf_data VALUES ('0x10')");
    // writeAndsf() writes to the usual path, so the file is moved to where the store now looks. No
    // refresh follows: the store has to try again by itself. The time '0x10' is read as
    // hexadecimal, giving 16.
    std::filesystem::rename(pathOf(kAndsfPath), pathOf("/elsewhere.db"));
    EXPECT_EQ(store().getPolicyLastModificationTime(), 16U);
    EXPECT_THAT(route(), ElementsAre(kWifi));
}

TEST_F(AndsfTest, ALockedOrDamagedDatabaseWorksAgainWhenTheFaultGoes) {
    device.writeAndsf(kOneRule);
    const std::string intact = readFile(kAndsfPath);
    // Both kinds of lookup must fail together and recover together, and an SQL error is logged
    // exactly when they fail.
    const auto expectWorking = [&](bool working) {
        clearLog();
        BrelAndsfParams params;
        EXPECT_EQ(store().getBrelAndsfParams(kSsid, &params), working);
        EXPECT_THAT(route(), ElementsAre(working ? kWifi : kNoRule));
        EXPECT_EQ(logged("SQL error") == 0, working);
    };

    // With a refresh the store meets the fault while it opens the file, without one while it
    // already has the file open.
    for (const bool whileOpening : {true, false}) {
        SCOPED_TRACE(whileOpening);
        SqliteDatabase writer = lockAndsf();
        if (whileOpening) OrvAndsfPolicy::refreshDatabase();
        expectWorking(false);
        // Gives up the writer's lock. No refresh follows, so the next lookup must recover without
        // help.
        writer.reset();
        expectWorking(true);

        // The damaged contents have the same size as the intact ones, so the size alone does not
        // give the change away.
        writeFile(kAndsfPath, std::string(intact.size(), 'x'));
        if (whileOpening) OrvAndsfPolicy::refreshDatabase();
        expectWorking(false);
        writeFile(kAndsfPath, intact);
        expectWorking(true);
    }
}

TEST_F(AndsfTest, TheExampleRulesRouteAsTheySay) {
    install("");
    // The selection knows no application's name, and passes 0 for the address of an IPv6 peer.
    const auto call = [] { return route("", "203.0.113.241", 5060); };
    const auto backup = [] { return route("", "198.51.100.7", 873); };
    EXPECT_THAT(call(), ElementsAre(kCell));
    EXPECT_THAT(backup(), ElementsAre(kNoRule));
    // The simulated day starts at noon, so it is now 23:00, and the example's rule for port 873
    // applies.
    runFor(11h);
    EXPECT_THAT(backup(), ElementsAre(kWifi));
    EXPECT_THAT(route(""), ElementsAre(kNoRule));
    EXPECT_THAT(route("", "0.0.0.0"), ElementsAre(kNoRule));
    // Roaming puts Wi-Fi ahead of cellular for the call.
    host.resources.wwan.roaming = 1;
    EXPECT_THAT(call(), ElementsAre(kWifi, kCell));
    // With the host not ready its roaming state is not used, and the answer is the one for the
    // home network again.
    host.resources.ready = false;
    EXPECT_THAT(call(), ElementsAre(kCell));
}

TEST_F(AndsfTest, WithoutIsrpsASocketCostsNoQuery) {
    for (const char* change : {"DELETE FROM isrp", "DROP TABLE isrp"}) {
        install(change);
        // Opens the database first, so that the statements run for opening are logged before
        // clearLog() and do not count against the route.
        store();
        clearLog();
        EXPECT_THAT(route("browser", "203.0.113.241"), ElementsAre(kNoRule));
        EXPECT_EQ(logged("SQL"), 0U) << change;
    }
}

TEST_F(AndsfTest, RoutingPreparesNothingAfterTheFirstSocketAndKeepsNoLock) {
    // SQLite asks the authorizer while it prepares a statement, and at no other time.
    static int questions = 0;
    using Extension = int (*)(sqlite3*, char**, const sqlite3_api_routines*);
    // The lambdas capture nothing, because SQLite takes plain function pointers. That is why the
    // counter is static.
    const Extension countQuestions = [](sqlite3* db, char**, const sqlite3_api_routines*) {
        return sqlite3_set_authorizer(
            db, [](auto...) { return ++questions, SQLITE_OK; }, nullptr);
    };
    install(kOneRule);
    // An automatic extension runs on connections opened after its registration. install() has made
    // the store drop its connection, so the next route() opens one that gets the authorizer.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(countQuestions));
    route();
    EXPECT_GT(std::exchange(questions, 0), 0);
    // Another application and another server, so the answer cannot simply be repeated: the
    // prepared statements must run again with new values.
    route("another", "203.0.113.9");
    EXPECT_EQ(questions, 0);
    // The registration holds for the whole process and would otherwise reach the connections of
    // later tests.
    sqlite3_reset_auto_extension();

    // This write would fail if the store still held a read lock from the last route.
    sql(kAndsfPath, "UPDATE routing_rule SET AccessTechnology = 1");
    EXPECT_THAT(route(), ElementsAre(kCell));
}

// Sockets follow each other closely, so the routing keeps rows between them: they must never
// outlive the contents that gave them, however the file changes.
TEST_F(AndsfTest, RoutingFollowsEveryChangeOfTheDatabase) {
    // The changes reach the tables that routing reads: the isrp's roaming state, the flow
    // descriptions, the criteria with their times, the priorities and the rules. Ending the window
    // at 1 puts noon outside it, and priority 1 puts flow 2 ahead of flow 1, which has 5.
    const struct {
        std::string rows;
        std::string change;
        Rats before;
        Rats after;
    } cases[] = {
        {"", "UPDATE isrp SET Roaming = 1", {kWifi}, {kNoRule}},
        {"", "INSERT INTO ip_flows (flow_id, AddressType) VALUES (1, 'IPv6')", {kWifi}, {kNoRule}},
        {"",
         "INSERT INTO routing_criteria VALUES (1, 4); INSERT INTO time_of_day VALUES (4, 1, 2, "
         "NULL, NULL)",
         {kWifi},
         {kNoRule}},
        {"INSERT INTO routing_criteria VALUES (1, 4); INSERT INTO time_of_day VALUES (4, NULL, "
         "NULL, NULL, NULL)",
         "UPDATE time_of_day SET TimeStop = 1",
         {kWifi},
         {kNoRule}},
        {"INSERT INTO flowbased VALUES (2, 1, 9); INSERT INTO routing_rule VALUES (2, 1, NULL, 1)",
         "UPDATE flowbased SET RulePriority = 1 WHERE flow_id = 2",
         {kWifi},
         {kCell}},
        {"", "UPDATE routing_rule SET AccessTechnology = 1", {kWifi}, {kCell}},
    };
    start();
    for (const bool replaced : {false, true}) {
        for (const auto& [rows, change, before, after] : cases) {
            SCOPED_TRACE(change);
            install(kOneRule + rows);
            EXPECT_EQ(route(), before);
            // The repeated call finds the rows kept by the first, so the change that follows has
            // something stale to invalidate.
            EXPECT_EQ(route(), before);
            if (replaced) {
                // The semicolon ends the last statement of rows, which has none of its own.
                device.writeAndsf(kOneRule + rows + ";" + change);
                host.raise(SRM_ANDSF_REPLACED_EVENT);
            } else {
                // Changed in place, with neither an event nor a refresh to announce it.
                sql(kAndsfPath, change);
            }
            EXPECT_EQ(route(), after)
                << (replaced ? "after a replacement" : "after a change in place");
        }
    }
}

TEST_F(AndsfTest, ASocketThatFollowsAnotherLogsWhatTheFirstLogged) {
    host.associate(kSsid, kBssid);
    store();
    // Sorted by preference, the matching rows of rule 1 give Wi-Fi (1), cellular (2) and Wi-Fi
    // again (3). The row with '02:01' does not match the associated access point.
    install(kOneRule + R"(
        INSERT INTO flowbased VALUES (2, 1, 9);
        INSERT INTO routing_criteria VALUES (2, 4);
        INSERT INTO time_of_day VALUES (4, NULL, NULL, NULL, NULL);
        INSERT INTO routing_rule VALUES (1, 1, NULL, 2), (1, 3, '02:00', 3), (1, 3, '02:01', 1))");
    const auto linesOfARoute = [this] {
        clearLog();
        EXPECT_THAT(route(), ElementsAre(kWifi, kCell, kWifi));
        std::vector<size_t> counts;
        for (const char* text :
             {"SQL smt", "Current dealing with: 3 02:00 3", "Current rule: 1  2",
              "2 valid flows from ISRPs = {1 2}", "1 valid flows from RC = {2}",
              "2 valid flows from RC = {2 1}", "highest priority flow = {flow_id=1 priority=5}"}) {
            counts.push_back(logged(text));
        }
        return counts;
    };
    const std::vector<size_t> first = linesOfARoute();
    // Without this, two routes that both logged nothing would pass as equal.
    EXPECT_THAT(first, testing::Each(testing::Gt(0U)));
    EXPECT_EQ(linesOfARoute(), first);
}

TEST_F(AndsfTest, AFlowDescriptionMatchesTheSocketFromTheServersSide) {
    const struct {
        std::string columns;
        bool matches;
    } cases[] = {
        {"ProtocolType = 6", true},
        {"ProtocolType = 17", false},
        {"AddressType = 'IPv6'", false},
        {"StartSourceIPAddress = 0xC6336407", true},
        {"StartSourceIPAddress = 0xC6336400, EndSourceIPAddress = 0xC6336407", true},
        {"StartSourceIPAddress = 0xC6336400, EndSourceIPAddress = 0xC6336406", false},
        {"StartSourceIPAddress = 0xC6336400", false},
        {"StartSourcePortNumber = 443", true},
        {"StartSourcePortNumber = 400, EndSourcePortNumber = 443", true},
        {"StartSourcePortNumber = 40000", false},
        {"StartDestIPAddress = 0xC0000200, EndDestIPAddress = 0xC00002FF", true},
        {"StartDestIPAddress = 0xC6336407", false},
        {"StartDestPortNumber = 32768, EndDestPortNumber = 60999", true},
        {"StartDestPortNumber = 443", false},
        {"AppName = " + kQuotedLiteral, true},
        {"AppName = 'x'", false},
    };
    for (const auto& [columns, matches] : cases) {
        // kOneRule empties ip_flows, so the update without a WHERE touches just the row inserted
        // here.
        install(kOneRule +
                "INSERT INTO ip_flows (flow_id, AddressType) VALUES (1, 'IPv4');"
                "UPDATE ip_flows SET " +
                columns);
        EXPECT_THAT(route(kQuoted), ElementsAre(matches ? kWifi : kNoRule)) << columns;
    }

    // No column but the address type and the protocol fits a real socket here, yet the rule
    // applies, because zero addresses and ports and an empty name are skipped.
    install(kOneRule + "INSERT INTO ip_flows VALUES (1, 'IPv4', 6, 1, 1, 1, 1, 1, 1, 1, 1, 'x')");
    EXPECT_THAT(store().getAccessType({}, 0, {}, 0, ""), ElementsAre(kWifi))
        << "what the socket does not tell is not tested";
}

TEST_F(AndsfTest, RoutingCriteriaHoldWithinTheirTimesAndDates) {
    // The columns are start and stop time as HHMMSS, then start and stop date as YYYYMMDD. Both
    // ends are included, and NULL leaves an end open. A start later than the stop spans midnight:
    // 220000 to 60000 misses noon, while 110000 to 60000 and 220000 to 130000 contain it. The last
    // case has a fitting time but a date that has passed.
    const struct {
        const char* window;
        bool holds;  // at noon on 15 January 2026
    } cases[] = {
        {"NULL, NULL, NULL, NULL", true},         {"120000, 120000, 20260115, 20260115", true},
        {"120001, NULL, NULL, NULL", false},      {"NULL, 115959, NULL, NULL", false},
        {"220000, 60000, NULL, NULL", false},     {"110000, 60000, NULL, NULL", true},
        {"220000, 130000, NULL, NULL", true},     {"NULL, NULL, 20260116, NULL", false},
        {"110000, 60000, NULL, 20260114", false},
    };
    for (const auto& [window, holds] : cases) {
        install(kOneRule + "INSERT INTO routing_criteria VALUES (1, 4);" +
                "INSERT INTO time_of_day VALUES (4, " + window + ")");
        EXPECT_THAT(route(), ElementsAre(holds ? kWifi : kNoRule)) << window;
    }
}

TEST_F(AndsfTest, OfTheValidRulesTheFirstWithTheLowestPriorityNumberDecides) {
    // Flow 8 has the lowest number but belongs to an isrp that does not apply. Flows 2 and 7 tie
    // at 3, ahead of flow 1 with 5, and flow 2 wins as the first in flowbased, although ip_flows
    // lists 7 first. The NULL priority of flow 9 does not count as the lowest.
    install(kOneRule + R"(
        UPDATE isrp SET Roaming = NULL WHERE isrp_id = 1;
        INSERT INTO flowbased VALUES (2, 1, 3), (7, 1, 3), (8, 2, 1), (9, 1, NULL);
        INSERT INTO ip_flows (flow_id, AddressType) VALUES (7, 'IPv4'), (NULL, 'IPv4'), (2, 'IPv4');
        INSERT INTO routing_rule VALUES (2, 1, NULL, 1), (7, 3, NULL, 1), (8, 3, NULL, 1))");
    EXPECT_THAT(route(), ElementsAre(kCell));
}

TEST_F(AndsfTest, ARulesRowsGiveTheRatsInOrderOfPreference) {
    // The columns are access (1 cellular, 3 Wi-Fi), access point and preference. A preference of
    // 255 excludes an access: cellular alone at 255 leaves Wi-Fi. For Wi-Fi the first matching row
    // counts, so 255 before 1 gives cellular and 1 before 255 gives Wi-Fi, whereas for cellular a
    // 1 after the 255 still admits it. Rows with another access, or with NULL for the access or
    // the preference, are ignored.
    const struct {
        const char* rows;
        Rats rats;
    } cases[] = {
        {"(3, NULL, 2), (1, NULL, 1)", {kCell, kWifi}},
        {"(3, NULL, 255), (1, NULL, 255)", {}},
        {"(1, NULL, 255)", {kWifi}},
        {"(3, NULL, 255), (3, NULL, 1)", {kCell}},
        {"(3, NULL, 1), (3, NULL, 255)", {kWifi}},
        {"(1, NULL, 255), (1, NULL, 1)", {kCell}},
        {"(3, '02:00', 1)", {kWifi}},
        {"(3, '02:01', 1), (3, '02:01', 255)", {kNoRule}},
        {"(4, NULL, 1), (NULL, NULL, 1), (3, NULL, NULL)", {kNoRule}},
    };
    // Rows that name an access point are compared with this one: '02:00' fits it and '02:01' does
    // not.
    host.associate(kSsid, kBssid);
    for (const auto& [rows, rats] : cases) {
        // The select puts flow id 1 in front of each listed row.
        install(kOneRule + "DELETE FROM routing_rule;" +
                "INSERT INTO routing_rule SELECT 1, * FROM (VALUES " + rows + ")");
        EXPECT_EQ(route(), rats) << rows;
    }
}

}  // namespace
