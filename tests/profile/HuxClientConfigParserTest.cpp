#include "ProfileText.h"
#include "profile/HuxClientConfigParser.h"
#include "support/HostTest.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ProfileParser : public HostTest {
protected:
    struct Refusal {
        ProfileText profile;
        OrvRetType result;
        const char* line = "XML tree failed!";
    };

    OrvRetType parse(const std::string& profile, const std::string& operatorName = "ROW",
                     bool overrideEnabled = false) {
        config = {};
        clearLog();
        return HuxClientConfigParser::getInstance()->parse(profile, operatorName, overrideEnabled,
                                                           &config);
    }

    OrvRetType parseText(const std::string& text) {
        device.write(DeviceFiles::profilePath("voice"), text);
        return parse("voice");
    }

    void expectRefused(const std::vector<Refusal>& cases) {
        for (size_t index = 0; index < cases.size(); ++index) {
            SCOPED_TRACE(testing::Message() << "case " << index << ": " << cases[index].line);
            EXPECT_EQ(parseText(cases[index].profile.text()), cases[index].result);
            EXPECT_EQ(logged(cases[index].line), 1U);
        }
    }

    static ProfileText with(const std::string& element, const std::string& content) {
        return ProfileText(XmlChanges{XmlChange(element, content)});
    }

    DeviceFiles device{pathOf("")};
    HuxClientConfig config;
};

TEST_F(ProfileParser, PrefersTheOverrideThenVendorThenSystem) {
    const auto nameFound = [&](bool overrideEnabled) {
        EXPECT_EQ(parse("voice", "EU", overrideEnabled), ORV_RET_OK);
        return config.profileName;
    };
    EXPECT_EQ(parse("voice", "EU", true), ORV_RET_FILE_ERROR);
    EXPECT_EQ(logged("Error opening file: /system/vendor/etc/orv/huxclient/EU/EU_voice.xml"), 1U);

    writeFile("/system/vendor/etc/orv/huxclient/EU/EU_voice.xml", with("Name", "system").text());
    EXPECT_EQ(nameFound(true), "system");
    writeFile("/vendor/etc/orv/huxclient/EU/EU_voice.xml", with("Name", "vendor").text());
    EXPECT_EQ(nameFound(true), "vendor");
    writeFile("/data/vendor/connectivity/huxclient/profiles_override/voice.xml",
              with("Name", "override").text());
    EXPECT_EQ(nameFound(true), "override");
    EXPECT_EQ(nameFound(false), "vendor");
}

TEST_F(ProfileParser, TheDevicesOwnProfilesIgnoreOperatorAndOverride) {
    for (const std::string profile : {"profile-internet", "profileTolv"}) {
        device.writeProfile(profile);
        writeFile("/data/vendor/connectivity/huxclient/profiles_override/" + profile + ".xml", "");
        EXPECT_EQ(parse(profile, "..", true), ORV_RET_OK);
        EXPECT_EQ(config.profileName, profile);
    }
}

TEST_F(ProfileParser, RefusesNamesThatLeaveTheProfileDirectories) {
    device.writeProfile("voice");
    writeFile("/data/vendor/connectivity/huxclient/profiles_override/other.xml", "");
    writeFile("/data/vendor/connectivity/huxclient/outside.xml", ProfileText().text());
    writeFile("/vendor/etc/orv/.._voice.xml", ProfileText().text());

    EXPECT_EQ(parse("../outside", "ROW", true), ORV_RET_INVALID);
    EXPECT_EQ(parse("voice", ".."), ORV_RET_INVALID);
    EXPECT_EQ(parse("voice", "ROW/.."), ORV_RET_INVALID);
    EXPECT_EQ(parse(std::string("voice.xml\0", 10)), ORV_RET_INVALID);
    EXPECT_EQ(parse(""), ORV_RET_INVALID);
    EXPECT_EQ(HuxClientConfigParser::getInstance()->parse("voice", "ROW", false, nullptr),
              ORV_RET_ERROR);
}

TEST_F(ProfileParser, TheDynamicProfileNeedsNoFileButUsesOne) {
    ASSERT_EQ(parse("dynamic"), ORV_RET_OK);
    ASSERT_EQ(config.cqeConfig.size(), 1U);
    EXPECT_EQ(config.cqeConfig[0].RSSIAveragingInterval, 5);
    EXPECT_EQ(config.cqeConfig[0].CQETimer, 2);
    EXPECT_THAT(config.bqeConfig, IsEmpty());
    EXPECT_THAT(config.tqeConfig, IsEmpty());

    device.writeProfile("dynamic", {{"CQETimer", 7}});
    ASSERT_EQ(parse("dynamic"), ORV_RET_OK);
    EXPECT_EQ(config.cqeConfig.at(0).CQETimer, 7);
}

TEST_F(ProfileParser, RefusesAnEmptyOrTruncatedFile) {
    EXPECT_EQ(parseText(""), ORV_RET_INVALID);
    const std::string whole = ProfileText().text();
    EXPECT_EQ(parseText(whole.substr(0, whole.size() / 2)), ORV_RET_PARSE_ERROR);
    EXPECT_EQ(logged("HuxClientConfigParser XMLLIB parse failed! Ret val: -7"), 1U);
}

TEST_F(ProfileParser, RefusesAWrongStructure) {
    // The tags of a good profile must not count for the next one.
    ASSERT_EQ(parseText(ProfileText().text()), ORV_RET_OK);
    constexpr const char* kMissing = "One or more missing Andsf Tags for profile voice";
    expectRefused({
        {ProfileText().remove("ICD_Disabled"), ORV_RET_BAD_PROFILE, kMissing},
        {ProfileText().remove("BQE_Thresholds"), ORV_RET_BAD_PROFILE, kMissing},
        {ProfileText().remove("CQE ").remove("CQE ").remove("CQE ").remove("CQE "),
         ORV_RET_BAD_PROFILE, kMissing},
        {with("Version", "5"), ORV_RET_BAD_PROFILE, "Only Version 5.2 is supported"},
        {with("Version", "5.2.1"), ORV_RET_BAD_PROFILE, kMissing},
        {ProfileText().remove("Version").addAfter("BQE_Disabled", "<Version>5.2</Version>"),
         ORV_RET_BAD_PROFILE, kMissing},
        {ProfileText().addAfter("ICD_Disabled", "<Version>6</Version>"), ORV_RET_BAD_PROFILE,
         kMissing},
        {ProfileText().addAfter("Name", "<Ext/>"), ORV_RET_BAD_PROFILE},
        {with("Name", std::string(64, 'n')), ORV_RET_INVALID,
         "Element length 64 exceeds the max limit 63"},
        {with("BQE_Disabled", "TRUE"), ORV_RET_BAD_PROFILE, "unexpected BQE_DISABLED value TRUE"},
        {with("ICD_Disabled", "untrue"), ORV_RET_INVALID, "exceeds the max limit 5"},
        {ProfileText().replace("\"Pelgor\"", "\"pelgor\""), ORV_RET_BAD_PROFILE,
         "an Invalid ProdId"},
        {ProfileText().replace("Id=\"1\"", "Id=\"" + std::string(256, '1') + '"'),
         ORV_RET_BAD_PROFILE, "attribute Id is longer than 255"},
    });

    EXPECT_EQ(parseText(ProfileText().element("AndsfPolicy")), ORV_RET_BAD_PROFILE)
        << "the first node is taken for the declaration";
}

TEST_F(ProfileParser, RefusesBadBitrateThresholds) {
    const std::string lte = "RadioTechnology Type=\"LTE\"";
    constexpr const char* kUnreadable = "Fail to parse Radio Technology.";
    expectRefused({
        {ProfileText().remove(lte), ORV_RET_BAD_PROFILE,
         "Some of the BQE Threshold tags are missing"},
        {ProfileText().repeat(lte), ORV_RET_BAD_PROFILE, "Invalid RadioTech LTE"},
        {ProfileText().replace("\"LTE\"", "\"NR\""), ORV_RET_BAD_PROFILE, "Invalid RadioTech NR"},
        {with("RadioTechnology", ""), ORV_RET_BAD_PROFILE, "Missing Threshold Tag"},
        {with("RadioTechnology", "<Limit units='bps'>1</Limit>"), ORV_RET_PARSE_ERROR, kUnreadable},
        {with("RadioTechnology", "Threshold"), ORV_RET_PARSE_ERROR, kUnreadable},
        {ProfileText().replace("\"bps\"", "\"kbps\""), ORV_RET_BAD_PROFILE,
         "units is not bps for radioTech GPRS"},
        {with("LTE/Threshold", "12abc"), ORV_RET_PARSE_ERROR, "err = abc"},
        {with("LTE/Threshold", "4294967297"), ORV_RET_PARSE_ERROR, "overflow/underflow"},
        {with("GPRS/Threshold", "171001"), ORV_RET_BAD_PROFILE,
         " GPRS_Threshold threshold 171001 out of range, min= 0, max= 171000"},
        {with("CDMA2000/Threshold", "-1"), ORV_RET_BAD_PROFILE,
         " CDMA2000 threshold -1 out of range"},
    });
}

TEST_F(ProfileParser, RefusesBadTransportThresholds) {
    expectRefused({
        {ProfileText().remove("RatioThresh"), ORV_RET_BAD_PROFILE},
        {ProfileText().repeat("DGIMThresh"), ORV_RET_BAD_PROFILE},
        {ProfileText().replace("\"msecs\"", "\"secs\""), ORV_RET_BAD_PROFILE},
        {with("DBD_Disabled", "perhaps"), ORV_RET_BAD_PROFILE,
         "unexpected DBD_Disabled value perhaps"},
        {with("DBDTputThresh", "99999"), ORV_RET_BAD_PROFILE,
         "tqe DBDTputThresh out of range, min= 100000, max= 100000000"},
        {with("DGIMThresh", "65536"), ORV_RET_BAD_PROFILE, "tqe DGIMThresh out of range"},
        {with("TQETimeWindow", "1.5"), ORV_RET_INVALID, "float or alphanumeric value"},
        {with("TQETimeWindow", ""), ORV_RET_INVALID, "numeric element's content is missing."},
        {with("RatioThresh", "1.01"), ORV_RET_BAD_PROFILE,
         "tqe RatioThresh out of range, min= 0.000000, max= 1.000000"},
        {with("RatioThresh", "0.2x"), ORV_RET_INVALID, "Alphanumeric value instead of float"},
        {with("RatioThresh", "1e40"), ORV_RET_INVALID, "Floating value has caused overflow"},
        {with("RatioThresh", "nan"), ORV_RET_INVALID},
    });
}

TEST_F(ProfileParser, RefusesBadChannelThresholds) {
    expectRefused({
        {ProfileText().remove("CQETimer"), ORV_RET_BAD_PROFILE,
         "Missing one or more Ostrel CQE Threshold Tag, size: 15"},
        {ProfileText().addAfter("CQETimer", "<RMP_THR>0</RMP_THR>"), ORV_RET_BAD_PROFILE,
         "size: 17"},
        {ProfileText().repeat("CQETimer"), ORV_RET_BAD_PROFILE},
        {ProfileText().replace("\"dbm\"", "\"dBm\""), ORV_RET_BAD_PROFILE},
        {with("MACHysteresisTimer", "9"), ORV_RET_BAD_PROFILE,
         "cqe MACHYSTERESISTIMER out of range, min= 10, max= 3600"},
        {with("RetryMetricWeight2b", "-1.1"), ORV_RET_BAD_PROFILE,
         "cqe RetryMetricWeight2b out of range"},
        {with("MACStatsAveragingAlpha", "nan"), ORV_RET_BAD_PROFILE},
        {with("RSSIAddThreshold", "-80,-9,-84"), ORV_RET_BAD_PROFILE,
         "cqe RSSIADDTHRESHOLD 5GHz out of range, min= -99, max= -10"},
        {with("RSSIDropThreshold", "-100,weak,-84"), ORV_RET_BAD_PROFILE,
         "cqe RSSIDROPTHRESHOLD 6GHz = -84"},
    });
}

TEST_F(ProfileParser, JudgesOnlyTheDevicesChipsetFamily) {
    host.resources.chipset = CHIPSET_TARSK;
    const ProfileText profile(
        {{"Ostrel/CQETimer", -1}, {"Sulvo/RMP_THR", 2}, {"CQE_TPUT_THR", "0.1"}});
    EXPECT_EQ(parseText(profile.text()), ORV_RET_OK);
    expectRefused({
        {with("CQE_TPUT_THR", "0.09"), ORV_RET_BAD_PROFILE, "cqe CQE_TPUT_THR out of range"},
        {ProfileText().remove("PERAM_THR"), ORV_RET_BAD_PROFILE,
         "Missing one or more Tarsk/Sulvo CQE Threshold Tag, size: 22"},
    });

    EXPECT_EQ(parseText(ProfileText().remove("CQE prodId=\"Tarsk\"").text()), ORV_RET_OK);
    EXPECT_THAT(config.cqeConfig, IsEmpty());
}

TEST_F(ProfileParser, ReadsAnRssiForEachBand) {
    const std::pair<const char*, RssiByBand> cases[] = {
        {"-80", {-80, -80, -80}},
        {"-99,-10", {-99, -10, -99}},
        {"-80,-82,-84,5", {-80, -82, -84}},
        {",-80,, -82.9dBm", {-80, -82, -80}},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_EQ(parseText(with("RSSIDropThreshold", text).text()), ORV_RET_OK) << text;
        EXPECT_EQ(config.cqeConfig.at(0).RSSIDropThreshold, expected) << text;
    }
}

TEST_F(ProfileParser, PassesOverWhatItDoesNotKnow) {
    const std::string id(255, 'i');
    ProfileText profile;
    profile.addAfter("Name", "<!-- note -->stray<Extra><Ext/></Extra><Man><Name/></Man>")
        .addAfter("CQETimer", "<Extra/>stray<DGIMThresh>x</DGIMThresh>")
        .replace("Id=\"1\"", "Id=\"1\" Identity=\"'" + id + "'\"")
        .replace("<TQE>", "<Ext>")
        .replace("</TQE>", "</Ext>");
    ASSERT_EQ(parseText(profile.text()), ORV_RET_OK);
    EXPECT_EQ(config.bqeConfig.at(0).thresholdId, id);
    EXPECT_EQ(logged("HuxClientConfig3 Unexpected Node Type 2 with name stray"), 1U);
    EXPECT_EQ(logged("HuxClientConfig2 Unexpected Node Type 2 with name stray"), 1U);
}

TEST_F(ProfileParser, TheBqeSwitchHoldsForLaterSiblingsOnly) {
    ProfileText profile;
    const std::string thresholds = profile.element("BQE_Thresholds");
    profile.addAfter("BQE_Thresholds", "<Ext>" + thresholds + "</Ext>" + thresholds)
        .replace("<BQE_Disabled>", thresholds + "<BQE_Disabled>");
    ASSERT_EQ(parseText(profile.text()), ORV_RET_OK);

    std::vector<bool> disabled;
    for (const BQEConfigElement& bqe : config.bqeConfig) disabled.push_back(bqe.BQE_Disabled);
    EXPECT_THAT(disabled, ElementsAre(true, false, true, false));
}

TEST_F(ProfileParser, AccessPointsAccumulateWithinACqeElement) {
    ProfileText profile;
    const std::string unusable =
        "<apId/><!--apId--><ssid>x</ssid><apId>" + std::string(255, 'x') + "</apId>";
    profile.replace(profile.element("CQE_Thresholds"),
                    profile.elementFor("CQE_Thresholds", unusable + "<apId>A</apId>") +
                        profile.elementFor("CQE_Thresholds", "<apId>B</apId>"));
    profile.addAfter("CQETimer", "<apIds Type='BSSID'><apId>C</apId></apIds>");
    ASSERT_EQ(parseText(profile.text()), ORV_RET_OK);
    ASSERT_EQ(config.cqeConfig.size(), 2U);
    EXPECT_THAT(config.cqeConfig[0].apIds, ElementsAre("A"));
    EXPECT_THAT(config.cqeConfig[1].apIds, ElementsAre("A", "B"));
}

}  // namespace
