/*
 * Checks how the XML policy file becomes the active parameters and how changes to it are picked
 * up. Most tests call start() and then rewrite() the file: the directory watch notices, the file
 * is parsed from fresh defaults, and active() shows the outcome. A rejected file gives way to the
 * fallback file, or to the values already active if there is no usable fallback. The last tests
 * call the timer handler and the parser's byte callbacks directly. inotify_init1 is replaced for
 * the whole program, so that a test can make the watch fail.
 */
#include <sys/inotify.h>
#include <sys/syscall.h>

#include <cmath>

#include "PolicyTest.h"

// Shared by the whole process, so a test that sets it has to clear it again before the next one
// needs a watch.
static bool outOfDescriptors = false;

// Takes the place of the C library's. Lowering the real limit would starve the sanitizers too.
extern "C" int inotify_init1(int flags) noexcept {
    // Goes straight to the kernel, because calling inotify_init1 by name would end up here again.
    if (!outOfDescriptors) return static_cast<int>(syscall(SYS_inotify_init1, flags));
    errno = EMFILE;
    return -1;
}

namespace {

using testing::ElementsAre;
using testing::Pair;
using Poll = BrelBeePollParametersType;

constexpr const char* kPrimary = DeviceFiles::kPolicyPath;
// Read when the primary file is missing or rejected.
constexpr const char* kFallback = "/vendor/etc/orv/BrelConfig.xml";

std::string element(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">";
}

std::string policyOf(const std::string& elements) {
    return element("BrelConfig", elements);
}

// RAT elements are accepted inside this parent; elsewhere they make the file malformed.
std::string rats(const std::string& elements) {
    return element("BitrateEstimationManager", elements);
}

class PolicyFileTest : public PolicyTest {
protected:
    // Needs an earlier start(), since it relies on the watch to have the file read again. settle()
    // lets that happen before the test looks at the result.
    void rewrite(const std::string& elements) {
        writeFile(kPrimary, policyOf(elements));
        settle();
    }
};

TEST_F(PolicyFileTest, EveryElementSetsItsOwnField) {
    start();
    std::string elements = element("Version", "1.0") + element("DefaultState", "OFF");
    // Counts up so that each numeric element has a value of its own, and two fields that were
    // mixed up would show.
    int number = 0;
    for (const char* name : {"PathHistory",
                             "HysteresisTimer",
                             "T_BLACKLIST_BQE",
                             "T_BLACKLIST_ICD",
                             "T_BLACKLIST_CQE",
                             "T_passiveBQE",
                             "Delay",
                             "Default_mbw",
                             "Default_mss",
                             "default_rtt",
                             "cong2slow",
                             "BQE_Past_Size",
                             "BQE_validity_short_timer",
                             "BQE_good_validity",
                             "BQE_bad_validity",
                             "ICD_Past_Size",
                             "ICD_validity_short_timer",
                             "ICD_Timeout",
                             "ICD_High",
                             "SOCK_ACTIVE_THRESH",
                             "TQ_THRESH",
                             "TQE_COUNT_THRESH",
                             "TQE_OVERALL_COUNT_THRESH",
                             "alphaTQE",
                             "T_BLACKLIST_TQE"}) {
        elements += element(name, std::to_string(++number));
    }
    // The longest URI that is accepted. One of 101 characters is among the rejected files below.
    const std::string longestUrl(100, 'u');
    rewrite(elements + element("URI", longestUrl) + element("PostURI", "post") +
            element("ICD_URI", "icd") + element("ICD_HTTP_URI", "http"));

    // The names are bound in the order in which the members are declared, so a member added to or
    // moved within BrelConfigParamsType needs the same change here.
    const auto& [wifi, path, selection, manager, bqe, icd, tqe] =
        static_cast<const BrelConfigParamsType&>(active());
    const auto listOf = [](auto... values) { return std::vector{static_cast<int>(values)...}; };
    number = 0;
    // Must list the fields in the order of the element names above, as the expected value is just
    // the position.
    for (const int value :
         listOf(path.PathHistory, selection.HysteresisTimer, manager.T_BLACKLIST_BQE,
                manager.T_BLACKLIST_ICD, manager.T_BLACKLIST_CQE, manager.T_passiveBQE, bqe.Delay,
                bqe.Default_mbw, bqe.Default_mss, bqe.default_rtt, bqe.cong2slow, bqe.BQE_Past_Size,
                bqe.BQE_validity_short_timer, bqe.BQE_good_validity, bqe.BQE_bad_validity,
                icd.ICD_Past_Size, icd.ICD_validity_short_timer, icd.ICD_Timeout, icd.ICD_High,
                tqe.SOCK_ACTIVE_THRESH, tqe.TQ_THRESH, tqe.TQE_COUNT_THRESH,
                tqe.TQE_OVERALL_COUNT_THRESH, tqe.alphaTQE, tqe.T_BLACKLIST_TQE)) {
        EXPECT_EQ(value, ++number);
    }
    EXPECT_FALSE(wifi.DefaultState);
    EXPECT_THAT((std::vector<std::string>{bqe.URI, bqe.PostURI, icd.ICD_URI, icd.ICD_HTTP_URI}),
                ElementsAre(longestUrl, "post", "icd", "http"));
}

TEST_F(PolicyFileTest, LooseSpellingsAreAccepted) {
    start();
    // A later element overrides an earlier one: OF means OFF, but the O that follows begins both
    // words and is taken for ON. The Delay inside the unknown element must be skipped along with
    // its parent, and the comment before the 8 must not hide the number.
    rewrite(element("Version", "1.") + element("DefaultState", "OF") +
            element("DefaultState", "O") + element("Default_mbw", "-1") +
            element("Default_mss", "12abc") + element("default_rtt", "abc") +
            element("cong2slow", "258") + element("TQ_THRESH", "-1e40") +
            element("Unheard", element("Delay", "9")) + "stray text<!-- remark -->" +
            element("ICD_Timeout", "<!-- remark -->8"));

    EXPECT_TRUE(active().wifiMgr.DefaultState);
    // The negative number wraps around in the unsigned field.
    EXPECT_EQ(active().bqe.Default_mbw, UINT32_MAX);
    EXPECT_EQ(active().bqe.Default_mss, 12U);
    EXPECT_EQ(active().bqe.default_rtt, 0U);
    // The field keeps 8 bits: 258 - 256 = 2.
    EXPECT_EQ(active().bqe.cong2slow, 2);
    // Too large for a float on the negative side becomes minus infinity, while the positive 1e40
    // is rejected as an overflow in the test of bad files.
    EXPECT_EQ(active().tqe.TQ_THRESH, -INFINITY);
    EXPECT_EQ(active().bqe.Delay, 0);
    EXPECT_EQ(active().icd.ICD_Timeout, 8U);
    EXPECT_EQ(logged("BrelConfig Invalid Node Type:Unheard"), 1U);
    EXPECT_EQ(logged("BrelConfig Unexpected Node Type 2 with name stray text"), 1U);
}

TEST_F(PolicyFileTest, RatElementsReplaceTheDefaultPollEntries) {
    start();
    EXPECT_THAT(active().bqe.BeePollParams, ElementsAre(Pair(ORV_RAT_WWAN, Poll{70, 2, 4, 0.8}),
                                                        Pair(ORV_RAT_WLAN, Poll{60, 2, 4, 0.8})));

    // TopN follows the nested element and belongs to the outer one again, so WLAN gets 100 and 6
    // while the 3 goes to the nested entry. The second WLAN element comes too late to replace the
    // 100 with 200. An element without a known attribute is filed under ORV_RAT_UNSET.
    rewrite(rats(R"(
        <RAT Standard="'IEEE 802.11ac'" Pri="1">
          <PollInterval>100</PollInterval>
          <RAT Type="AN"><BurstDuration>3</BurstDuration></RAT>
          <TopN>6</TopN>
        </RAT>
        <RAT Type="WLAN"><PollInterval>200</PollInterval></RAT>
        <RAT colour="red"/>)"));

    EXPECT_THAT(active().bqe.BeePollParams,
                ElementsAre(Pair(ORV_RAT_WWAN, Poll{70}), Pair(ORV_RAT_WLAN, Poll{100, 2, 6}),
                            Pair(ORV_RAT_ANY, Poll{60, 3}), Pair(ORV_RAT_UNSET, Poll{})));
}

TEST_F(PolicyFileTest, ABadFileGivesItsErrorAndChangesNothing) {
    // Puts a valid timer of 99 before the fault. If the values read up to the fault were applied,
    // 99 would replace the 20 checked below.
    const auto after = [](const std::string& elements) {
        return policyOf(element("HysteresisTimer", "99") + elements);
    };
    const struct {
        std::string file;
        OrvRetType error;
        const char* line;
    } cases[] = {
        {"", ORV_RET_INVALID, "XMLLIB parse failed! Ret val: -5"},
        {after("").substr(0, 40), ORV_RET_PARSE_ERROR, "XMLLIB parse failed! Ret val: -7"},
        {after(element("Version", "1.00")), ORV_RET_INVALID, "Only Version 1.0 is supported"},
        {after(element("DefaultState", "on")), ORV_RET_INVALID, "Only ON or OFF"},
        {after(element("PathHistory", "366")), ORV_RET_INVALID, "Only less than 366 days"},
        {after("<PathHistory/>"), ORV_RET_INVALID, "Path History Element's content is missing."},
        {after("<Delay/>"), ORV_RET_INVALID, "numeric element's content is missing."},
        {after("<URI/>"), ORV_RET_INVALID, "String element's content is missing."},
        {after(element("URI", std::string(101, 'u'))), ORV_RET_INVALID,
         "Element length 101 exceeds the max limit 100"},
        {after(element("ICD_High", "1e40")), ORV_RET_INVALID, "has caused overflow"},
        {after(element("alphaTQE", "nan")), ORV_RET_INVALID, "not a number"},
        {after("<RAT/>"), ORV_RET_MALFORMED, "Incorrectly formed XML"},
        {after(element("TopN", "1")), ORV_RET_MALFORMED, "Incorrectly formed XML"},
        {after(rats("<RAT/>" + element("PollInterval", "1"))), ORV_RET_MALFORMED,
         "Incorrectly formed XML"},
        {after(rats("<RAT Standard='3GP'/>")), ORV_RET_INVALID, "either IEEE 802.11 or 3GPP"},
        {after(rats("<RAT Type='WLANS'/>")), ORV_RET_INVALID, "Unknown RAT type WLANS"},
    };
    start();
    // Makes a good file active first, so there is a known value for the bad ones to leave alone.
    rewrite(element("HysteresisTimer", "20"));
    for (const auto& [file, error, line] : cases) {
        SCOPED_TRACE(file);
        clearLog();
        // Written directly and not with rewrite(), which would wrap the text in a root element and
        // so repair the empty and the cut-off file.
        writeFile(kPrimary, file);
        settle();
        EXPECT_EQ(logged("XML parse failed OrvRetType=" + std::to_string(error)), 1U);
        EXPECT_EQ(logged(line), 1U);
        EXPECT_EQ(active().ifSelection.HysteresisTimer, 20);
    }

    std::filesystem::remove(pathOf(kPrimary));
    EXPECT_EQ(policy->getBrelCfg().refresh(), ORV_RET_FILE_ERROR);
    // A directory in place of the file exists but cannot be read as one, which must also end in an
    // error.
    std::filesystem::create_directory(pathOf(kPrimary));
    EXPECT_NE(policy->getBrelCfg().sync(kPrimary), ORV_RET_OK);
    EXPECT_EQ(active().ifSelection.HysteresisTimer, 20);
}

TEST_F(PolicyFileTest, EachFileStartsFromTheDefaults) {
    writeFile(kFallback, policyOf(element("Delay", "7")));
    start();
    EXPECT_EQ(active().bqe.Delay, 7);

    // The second file does not mention ICD_Timeout, so the 9 from the first returns to the default
    // of 4. Delay is 0 and not 7, as a valid primary file is not merged with the fallback.
    rewrite(element("ICD_Timeout", "9"));
    rewrite(element("ICD_Past_Size", "3"));
    EXPECT_EQ(active().bqe.Delay, 0);
    EXPECT_EQ(active().icd.ICD_Timeout, 4U);

    // The timeout of 9 comes before the invalid 366 and is thrown away with the rest, and the
    // fallback is read from fresh defaults.
    rewrite(element("ICD_Timeout", "9") + element("PathHistory", "366"));
    EXPECT_EQ(active().bqe.Delay, 7);
    EXPECT_EQ(active().icd.ICD_Timeout, 4U);
}

TEST_F(PolicyFileTest, OtherFilesInTheDirectoryNeitherCauseNorHinderARead) {
    // An inotify event carries the file name, so this one is as large as an event can get and must
    // still fit the reader's buffer.
    const std::string longestName = "/data/vendor/connectivity/" + std::string(NAME_MAX, 'n');
    start();
    clearLog();
    writeFile(longestName, "");
    // The name begins with that of the policy file, so comparing just the beginning would cause a
    // needless read.
    writeFile(std::string(kPrimary) + ".new", "");
    settle();
    EXPECT_EQ(logged("does not pertain to the filename"), 2U);
    EXPECT_EQ(logged("has been modified"), 0U);

    // No settle() in between, so the long event is still queued ahead of the one for the policy
    // file and must not swallow it.
    writeFile(longestName, "");
    rewrite(element("Delay", "5"));
    EXPECT_EQ(active().bqe.Delay, 5);
}

TEST_F(PolicyFileTest, WithoutInotifyTheFileIsReadOnceAndALaterInitializeWatchesIt) {
    device.writePolicy();
    outOfDescriptors = true;
    start();
    // The failure is logged but not fatal: the policy is read all the same, and no descriptor is
    // left with the loop.
    EXPECT_EQ(logged("cannot watch /data/vendor/connectivity: Too many open files"), 1U);
    EXPECT_EQ(host.loop.descriptorCount(), 0U);
    EXPECT_EQ(active().linkPathMgr.PathHistory, 180);

    outOfDescriptors = false;
    // The second start has to try the watch again, or the rewrite below would go unnoticed.
    start();
    rewrite(element("Delay", "5"));
    EXPECT_EQ(active().bqe.Delay, 5);
}

TEST_F(PolicyFileTest, TheTimerHandlerReadsFromWhereverTheFileWasMoved) {
    start();
    BrelConfig& config = policy->getBrelCfg();
    // Nothing exists under /first yet, so the first call falls back to /second and gets 2. Once
    // the primary is there, the next call prefers it and gets 1.
    config.setConfigDirPathAndFileName("/first", "a.xml");
    config.setConfigFbDirPathAndFileName("/second", "b.xml");
    writeFile("/second/b.xml", policyOf(element("Delay", "2")));
    EXPECT_EQ(BrelConfig::reReadCfgFileTimerExpirationHdlr(&config), OrvTimer::kRepeat);
    EXPECT_EQ(active().bqe.Delay, 2);

    writeFile("/first/a.xml", policyOf(element("Delay", "1")));
    BrelConfig::reReadCfgFileTimerExpirationHdlr(&config);
    EXPECT_EQ(active().bqe.Delay, 1);
    // Without a configuration there is nothing to read again, so the handler ends its timer,
    // whereas after a read it asks to be repeated.
    EXPECT_EQ(BrelConfig::reReadCfgFileTimerExpirationHdlr(nullptr), OrvTimer::kDone);
}

TEST_F(PolicyFileTest, TheByteSourceStaysInsideTheFile) {
    XmlCursor cursor{"abcd", 4};
    xmllib_metainfo_s_type source{&cursor};
    unsigned char peeked[4] = {};
    char taken[4] = {};

    // The arguments are offset and count: 1 + 4 reaches one byte past the end. The sum of two
    // INT_MAX below would overflow an int, so the bounds check has to manage without it.
    EXPECT_EQ(BrelConfig::peekBytesIntoXMLParser(&source, 1, 4, peeked), -1);
    EXPECT_EQ(BrelConfig::peekBytesIntoXMLParser(&source, -1, 1, peeked), -1);
    EXPECT_EQ(BrelConfig::peekBytesIntoXMLParser(&source, INT_MAX, INT_MAX, peeked), -1);
    // Peeking does not move the cursor, so the calls below still start at the 'a'.
    EXPECT_EQ(BrelConfig::peekBytesIntoXMLParser(&source, 1, 3, peeked), 0);
    EXPECT_THAT(peeked, ElementsAre('b', 'c', 'd', 0));

    // A null target skips the byte, leaving "bcd".
    EXPECT_EQ(BrelConfig::getBytesFromXMLParser(&source, 1, nullptr), 0);
    // Fails with 3 bytes left and must consume none of them, or the next call could not get all
    // three.
    EXPECT_EQ(BrelConfig::getBytesFromXMLParser(&source, 4, taken), -1);
    EXPECT_EQ(BrelConfig::getBytesFromXMLParser(&source, 3, taken), 0);
    // The fourth byte of the zeroed array is untouched and ends the string.
    EXPECT_STREQ(taken, "bcd");
    EXPECT_EQ(cursor.remaining, 0U);
}

}  // namespace
