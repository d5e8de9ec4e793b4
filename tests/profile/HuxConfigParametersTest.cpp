#include <cmath>

#include "ProfileText.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"
#include "support/HostTest.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

class EngineParameters : public HostTest {
protected:
    void startPolicy() {
        policy = OrvPolicyConfig::getSharedInstance();
        policy->initialize(&host.com);
    }

    void load(const std::string& profile, const _CQEClientOverridesArray& overrides = {}) {
        parameters = std::make_unique<HuxConfigParameters>(host.srm, overrides, "ROW",
                                                           &host.logBuffer, profile);
        ASSERT_TRUE(parameters->parseProfileXML());
        parameters->updateAndsfConfig("");
    }

    void loadText(const ProfileText& profile) {
        device.write(DeviceFiles::profilePath("voice"), profile.text());
        load("voice");
    }

    std::optional<unsigned> threshold(int subtype, const char* ssid = kSsid) const {
        unsigned bps = 0;
        if (!parameters->getBqeThreshold(ssid, orv_rat_subtype(subtype), bps)) return std::nullopt;
        return bps;
    }

    const BrelOstrelConfigType& ostrel() const { return parameters->cqe().ostrelConfigType; }

    DeviceFiles device{pathOf("")};
    std::shared_ptr<OrvPolicyConfig> policy;
    std::unique_ptr<HuxConfigParameters> parameters;
};

struct Chipset {
    chipsetType_t type;
    ChipsetClass chipsetClass;
    const char* prodId;
};

class ExampleDevice : public EngineParameters, public testing::WithParamInterface<Chipset> {};

TEST_P(ExampleDevice, LoadsWithEveryEstimatorOn) {
    host.resources.chipset = GetParam().type;
    device.installExamples();
    startPolicy();
    host.wifiUp(kSsid, kBssid);
    EXPECT_THAT(policy->getModulesConfiguration()->ifMgr.AuthApps, testing::Not(IsEmpty()));
    EXPECT_EQ(logged("BrelConfig Traversing the parsed tree was successful"), 1U);

    for (const char* profile : {"voice", "profile-internet", "profileTolv"}) {
        SCOPED_TRACE(profile);
        load(profile);
        ASSERT_EQ(parameters->clientConfig().cqeConfig.size(), 1U);
        EXPECT_EQ(parameters->clientConfig().cqeConfig[0].prodId, GetParam().prodId);
        EXPECT_EQ(parameters->cqe().wlanChipSetType, GetParam().chipsetClass);
        EXPECT_FALSE(parameters->bqe().BQE_Disabled || parameters->icd().ICD_Disabled ||
                     parameters->tqe().BBD_Disabled || parameters->tqe().DBD_Disabled);
        EXPECT_TRUE(parameters->bqe().BeePollParams.contains(ORV_RAT_WLAN));
    }
    EXPECT_EQ(logged("Unexpected Node Type"), 0U);
}

INSTANTIATE_TEST_SUITE_P(Chipsets, ExampleDevice,
                         testing::Values(Chipset{CHIPSET_GENERIC, CHIPSET_CLASS_OSTREL, "Ostrel"},
                                         Chipset{CHIPSET_TARSK, CHIPSET_CLASS_TARSK, "Tarsk"},
                                         Chipset{CHIPSET_SULVO, CHIPSET_CLASS_SULVO, "Sulvo"},
                                         Chipset{CHIPSET_PELGOR, CHIPSET_CLASS_PELGOR, "Pelgor"}));

TEST_F(EngineParameters, EachTarskValueReachesItsField) {
    host.resources.chipset = CHIPSET_SULVO;
    loadText(ProfileText({{"RSSIMacTimerThreshold", -77},
                          {"RSSIAveragingInterval", 3600},
                          {"CQETimer", 0},
                          {"MACHysteresisTimer", 10},
                          {"MACStatsAveragingAlpha", 0.6},
                          {"RMP_THR", 0.1},
                          {"RMP_CNT_THR", 11.9},
                          {"RX_MCS_THR", 9},
                          {"RX_BW_THR", 3},
                          {"TMD_THR", 0.2},
                          {"TMD_CNT_THR", 12},
                          {"TMR_THR", 0.3},
                          {"TMR_CNT_THR", 13},
                          {"TX_MCS_THR", 8},
                          {"TX_BW_THR", 2},
                          {"RMP_UBCNT_THR", 14},
                          {"TMR_UBCNT_THR", 15},
                          {"PERAM_THR", 0.4},
                          {"PERAM_CNT_THR", 16},
                          {"PERAM_UBCNT_THR", 65000},
                          {"CQE_TPUT_THR", 17.5}}));

    const BrelCQEConfigType& cqe = parameters->cqe();
    EXPECT_EQ(std::tie(cqe.RSSIMacTimerThreshold, cqe.RSSIAveragingInterval, cqe.CQETimer,
                       cqe.MACHysteresisTimer, cqe.MACStatsAveragingAlpha),
              std::tuple(-77, 3600, 0U, 10U, 0.6F));
    EXPECT_EQ(cqe.tarskConfigType, (BrelTarskConfigType{0.1F, 11, 9, 3, 0.2F, 12, 0.3F, 13, 8, 2,
                                                        14, 15, 0.4F, 16, 65000, 17.5F}));
}

TEST_F(EngineParameters, EachOstrelValueReachesItsField) {
    loadText(ProfileText({{"RSSIModelThreshold", -60.9},
                          {"FrameCntThreshold", 3.9},
                          {"ColdStartThreshold", 1000},
                          {"MACMibThreshold2a", 5},
                          {"MACMibThreshold2b", 6},
                          {"RetryMetricWeight2a", 0.25},
                          {"MultiRetryMetricWeight2a", 0.5},
                          {"RetryMetricWeight2b", 0.75},
                          {"MultiRetryMetricWeight2b", 1}}));
    // The second pair of weights leaves no room for a fail weight.
    const BrelOstrelConfigType expected = {
        -60, 3, 1000, 5, 6, 0.25F, 0.75F, 0.5F, 1, std::sqrt(0.375F), 0};
    EXPECT_EQ(ostrel(), expected);

    parameters->updateAndsfConfig(kSsid);
    EXPECT_EQ(ostrel(), expected) << "unchanged weights keep their fail weight";
}

TEST_F(EngineParameters, AnInvalidOstrelBlockKeepsItsFailWeights) {
    loadText(ProfileText());
    const float failWeight = ostrel().FailMetricWeight2a;
    CQEConfigElement element = parameters->clientConfig().cqeConfig.at(0);

    element.RetryMetricWeight2a = 1.5;
    parameters->copyCqeAndsf(element);
    EXPECT_EQ(ostrel().RetryMetricWeight2a, 1.5);
    EXPECT_EQ(ostrel().FailMetricWeight2a, failWeight);
    EXPECT_EQ(parameters->cqe().CQETimer, 2U);

    element.RetryMetricWeight2a = 0.5;
    element.RSSIAveragingInterval = 0;
    parameters->copyCqeAndsf(element);
    EXPECT_EQ(ostrel().FailMetricWeight2a, failWeight);
    EXPECT_EQ(parameters->cqe().CQETimer, 0U);
}

TEST_F(EngineParameters, OverridesReplaceOrShiftTheRssiThresholds) {
    device.writeProfile(
        "voice", {{"RSSIAddThreshold", "-80,-82,-84"}, {"RSSIDropThreshold", "-90,-91,-92"}});
    const struct {
        const char* what;
        _CQEClientOverridesArray overrides;
        RssiByBand add;
        RssiByBand drop;
        size_t notes;
    } cases[] = {
        {"none", {}, {-80, -82, -84}, {-90, -91, -92}, 6},
        {"a full set replaces",
         {{{-10, -99}, {-71, -81}, {-72, -82}}},
         {-10, -71, -72},
         {-99, -81, -82},
         0},
        {"the first band shifts all",
         {{{-70, 1}, {-50, -60}}},
         {-70, -72, -74},
         {-90, -91, -92},
         6},
        {"one out of range spoils the set",
         {{{-9, -85}, {-71, -81}, {-72, -82}}},
         {-80, -82, -84},
         {-85, -86, -87},
         6},
        {"in the last band too",
         {{{-70, -80}, {-71, -81}, {-72, -100}}},
         {-70, -72, -74},
         {-80, -81, -82},
         6},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        host.reports.notes.clear();
        load("voice", each.overrides);
        EXPECT_THAT(parameters->cqe().RSSIAddThreshold, ElementsAreArray(each.add));
        EXPECT_THAT(parameters->cqe().RSSIDropThreshold, ElementsAreArray(each.drop));
        EXPECT_EQ(host.reports.notes.size(), each.notes);
    }
    EXPECT_EQ(host.reports.notes.front(), "ROW_voice 2.4GHz Add Threshold is -70");
    EXPECT_EQ(host.reports.notes.back(), "ROW_voice 6GHz Drop Threshold is -82");
    EXPECT_EQ(logged("Override value"), 2U);
}

TEST_F(EngineParameters, KeepsItsOwnOverridesAndNeedsNoLogBuffer) {
    _CQEClientOverridesArray overrides = {{{-60, -65}}};
    HuxConfigParameters dynamic(host.srm, overrides, "", nullptr, "dynamic");
    overrides = {};
    ASSERT_TRUE(dynamic.parseProfileXML());
    dynamic.updateAndsfConfig(kSsid);
    EXPECT_THAT(dynamic.cqe().RSSIDropThreshold, ElementsAre(-65, -65, -65));
    unsigned bps = 0;
    EXPECT_FALSE(dynamic.getBqeThreshold(kSsid, SUBTYPE_LTE, bps));
}

TEST_F(EngineParameters, EachCellularSubtypeHasItsThreshold) {
    const std::map<std::string, int> subtypes = {
        {"GPRS", 1},  {"EDGE", 2},  {"UMTS", 3},    {"CDMA2000", 4}, {"EVDO_0", 5}, {"EVDO_A", 6},
        {"HSDPA", 8}, {"HSPA", 10}, {"EVDO_B", 12}, {"LTE", 13},     {"EHRPD", 14}, {"HSPAP", 15}};
    XmlChanges changes;
    for (const auto& [name, subtype] : subtypes) changes.emplace_back(name + "/Threshold", subtype);
    loadText(ProfileText(changes));

    for (const auto& [name, subtype] : subtypes) EXPECT_EQ(threshold(subtype), subtype) << name;
    EXPECT_EQ(threshold(SUBTYPE_GSM), threshold(SUBTYPE_GPRS));
    EXPECT_EQ(threshold(SUBTYPE_LTE_CA), threshold(SUBTYPE_LTE));
    for (const int other : {-1, 0, 7, 20}) EXPECT_EQ(threshold(other), std::nullopt) << other;
}

TEST_F(EngineParameters, PicksEachElementBySsid) {
    startPolicy();
    const ProfileText cafe({{"LTE/Threshold", 500}, {"CQETimer", 9}, {"DGIMThresh", 99}});
    const std::string apIds = "<apId>bar</apId><apId>cafe</apId>";
    ProfileText profile;
    profile
        .addAfter("BQE_Thresholds",
                  cafe.element("BQE_Thresholds") + cafe.elementFor("BQE_Thresholds", apIds))
        .addAfter("CQE_Thresholds", cafe.elementFor("CQE_Thresholds", apIds))
        .replace(profile.element("TQE_Thresholds"), cafe.elementFor("TQE_Thresholds", apIds));
    loadText(profile);
    EXPECT_TRUE(parameters->tqe().BBD_Disabled) << "no TQE element is for every access point";

    EXPECT_EQ(threshold(SUBTYPE_LTE, "cafe"), 500U);
    for (const char* ssid : {"Cafe", "caf", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(threshold(SUBTYPE_LTE, ssid), 2'000'000U);
    }
    parameters->updateAndsfConfig("cafe");
    EXPECT_EQ(parameters->cqe().CQETimer, 9U);
    parameters->updateAndsfConfig(kSsid);
    EXPECT_EQ(parameters->cqe().CQETimer, 2U);
    EXPECT_EQ(parameters->tqe().DGIMThresh, 99) << "a block without an element stays as it was";
}

TEST_F(EngineParameters, LaysTheProfileOverThePolicy) {
    startPolicy();
    BrelModulesConfigType& shared = *policy->getModulesConfiguration();
    shared.bqe.Delay = 3;
    shared.tqe.T_BLACKLIST_TQE = 4;
    shared.icd = {.ICD_Disabled = true, .ICD_Timeout = 5, .IcdConfigType = "enabled"};
    shared.ifMgr.T_BLACKLIST_BQE = 6;
    loadText(ProfileText({{"DBD_Disabled", true},
                          {"DGIMThresh", 65535},
                          {"DBDTputThresh", 100000},
                          {"TQETimeWindow", 7},
                          {"RatioThresh", 1}}));

    EXPECT_EQ(parameters->bqe().Delay, 3);
    EXPECT_FALSE(parameters->bqe().BQE_Disabled);
    EXPECT_EQ(parameters->tqe(), (BrelTqeConfigType{.BBD_Disabled = false,
                                                    .DBD_Disabled = true,
                                                    .DGIMThresh = 65535,
                                                    .DBDTputThresh = 100000,
                                                    .TQETimeWindow = 7,
                                                    .T_BLACKLIST_TQE = 4,
                                                    .RatioThresh = 1}));
    EXPECT_EQ(parameters->icd().ICD_Timeout, 5U);
    EXPECT_FALSE(parameters->icd().ICD_Disabled);
    EXPECT_EQ(parameters->icd().IcdConfigType, "disabled");

    BrelInterfaceMgrConfigType timers;
    parameters->getIfMgrCfgParameters(timers);
    EXPECT_EQ(timers.T_BLACKLIST_BQE, 6);
}

TEST_F(EngineParameters, WithoutAPolicyOnlyTheChannelAndTheIcdSwitchAreSet) {
    loadText(ProfileText());
    EXPECT_EQ(parameters->cqe().CQETimer, 2U);
    EXPECT_FALSE(parameters->icd().ICD_Disabled);
    EXPECT_TRUE(parameters->bqe().BQE_Disabled);
    EXPECT_EQ(parameters->tqe(), BrelTqeConfigType{});

    BrelInterfaceMgrConfigType timers{.T_BLACKLIST_BQE = 1};
    parameters->getIfMgrCfgParameters(timers);
    EXPECT_EQ(timers.T_BLACKLIST_BQE, 1);
}

TEST_F(EngineParameters, OnlyAGoodProfileReplacesTheEarlierOne) {
    loadText(ProfileText());
    device.writeProfile("voice", {{"ICD_Disabled", true}, {"LTE/Threshold", 1}, {"CQETimer", -1}});
    EXPECT_FALSE(parameters->parseProfileXML());
    parameters->updateAndsfConfig(kSsid);
    EXPECT_EQ(threshold(SUBTYPE_LTE), 2'000'000U);
    EXPECT_FALSE(parameters->icd().ICD_Disabled);

    host.srm.profileOverrideEnabled = true;
    device.write("/data/vendor/connectivity/huxclient/profiles_override/voice.xml",
                 DeviceFiles::profileText("voice", {{"ICD_Disabled", true}, {"LTE/Threshold", 1}}));
    EXPECT_TRUE(parameters->parseProfileXML());
    parameters->updateAndsfConfig(kSsid);
    EXPECT_EQ(threshold(SUBTYPE_LTE), 1U);
    EXPECT_TRUE(parameters->icd().ICD_Disabled);
}

}  // namespace
