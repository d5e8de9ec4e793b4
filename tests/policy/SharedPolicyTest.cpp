#include <functional>

#include "PolicyTest.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

struct Subscriber {
    static void onUpdate(BrelPPCUpdCbDataType update) {
        auto& self = *static_cast<Subscriber*>(update.context);
        self.masks.push_back(update.mask);
        if (self.then) self.then();
    }

    std::vector<int> masks;
    std::function<void()> then;
};

class SharedPolicyTest : public PolicyTest {
protected:
    void subscribe(Subscriber& subscriber) {
        policy->subscribeUpdateNotificationHdlr(Subscriber::onUpdate, &subscriber);
    }
    void unsubscribe(Subscriber& subscriber) {
        policy->unSubscribeUpdateNotificationHdlr(Subscriber::onUpdate, &subscriber);
    }
    void changeThePolicy() {
        device.writePolicy({{"HysteresisTimer", ++mHysteresis}});
        settle();
    }
    void replaceAndsf(const std::string& statements) {
        device.writeAndsf(statements);
        host.raise(SRM_ANDSF_REPLACED_EVENT);
    }

    Subscriber first;
    Subscriber second;

private:
    int mHysteresis = 100;
};

TEST_F(SharedPolicyTest, TheInstanceLivesAsLongAsSomeoneHoldsIt) {
    const size_t descriptors = openDescriptorCount();
    EXPECT_EQ(activeModulesConfiguration(), nullptr);
    EXPECT_EQ(policy->dump(), ORV_RET_ERROR);
    EXPECT_EQ(policy->pullAndsfOemParams(), ORV_RET_ERROR);

    start();
    EXPECT_EQ(OrvPolicyConfig::getSharedInstance(), policy);
    EXPECT_NE(activeModulesConfiguration(), nullptr);

    policy.reset();
    EXPECT_EQ(activeModulesConfiguration(), nullptr);
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(SharedPolicyTest, InitializingAgainCatchesUpWithTheHostAndDoublesNothing) {
    device.installExamples();
    host.resources.ready = false;
    start();
    EXPECT_EQ(host.srm.listenerCount(), 0U);
    const size_t descriptors = openDescriptorCount();

    host.resources.ready = true;
    start();
    start();
    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_EQ(host.loop.descriptorCount(), 1U);
    host.raise(SRM_ANDSF_REPLACED_EVENT);
    EXPECT_THAT(sentIds(), ElementsAre(NOTIFY_ANDSF_APPLIED));
    subscribe(first);
    changeThePolicy();
    EXPECT_THAT(first.masks, SizeIs(1));
}

TEST_F(SharedPolicyTest, AConnectionBringsTheOperatorsValuesWhichOutlastARewrite) {
    device.writeAndsf("UPDATE hux SET MaxAuthTime = 45, IcdBanRetest = 6");
    device.writePolicy({{"TQE_COUNT_THRESH", 9}});
    start();
    host.wifiUp("night-train", kBssid);
    host.wifiUp("night-train", kOtherBssid);
    EXPECT_EQ(active().tqe.TQE_COUNT_THRESH, 9);
    changeThePolicy();

    EXPECT_FALSE(active().bqe.BQE_Disabled);
    EXPECT_FALSE(active().icd.ICD_Disabled);
    EXPECT_EQ(active().icd.MaxAuthTime, 45U);
    EXPECT_EQ(active().icd.IcdBanRetest, 6U);
    EXPECT_TRUE(active().icd.IcdApIds.contains("dashcam"));
    EXPECT_THAT(active().ifMgr.AuthApps, ElementsAre("org.example.portal"));
    EXPECT_FALSE(active().tqe.BBD_Disabled);
    EXPECT_TRUE(active().tqe.DBD_Disabled);
    EXPECT_EQ(active().cqe.ostrelConfigType, kDefaultOstrelConfig);
}

TEST_F(SharedPolicyTest, OnlyAConnectionWithAnSsidCounts) {
    device.writeAndsf();
    start();
    using Status = OrvSrmNetworkStatusEventData;
    for (const Status& status : {Status{NETWORK_DISCONNECTED, kSsid}, Status{NETWORK_CONNECTED, ""},
                                 Status{NETWORK_CONNECTED, nullptr}}) {
        host.raise(SRM_WLAN_STATUS_CHANGE_EVENT, status);
    }
    host.raise(SRM_WLAN_STATUS_CHANGE_EVENT);
    EXPECT_TRUE(active().bqe.BQE_Disabled);
}

TEST_F(SharedPolicyTest, TheOperatorsListDecidesWhereIcdRuns) {
    const struct {
        const char* change;
        bool disabledWhenListed;
        bool disabledOtherwise;
    } cases[] = {
        {"", true, false},
        {"UPDATE icd_config_set SET Type = 'enabled'", false, true},
        {"UPDATE icd_config_set SET Type = 'other'", false, false},
        {"UPDATE hux SET ICD_Disabled = 'true'", true, true},
    };
    start();
    for (const auto& [change, disabledWhenListed, disabledOtherwise] : cases) {
        SCOPED_TRACE(change);
        replaceAndsf(change);
        host.wifiUp("dashcam", kBssid);
        EXPECT_EQ(active().icd.ICD_Disabled, disabledWhenListed);
        host.wifiUp(kSsid, kBssid);
        EXPECT_EQ(active().icd.ICD_Disabled, disabledOtherwise);
    }
}

TEST_F(SharedPolicyTest, AReplacedDatabaseIsReadForTheCurrentAccessPointAndAlwaysAcknowledged) {
    device.writeAndsf();
    start();
    host.wifiUp("night-train", kBssid);
    subscribe(first);

    replaceAndsf("INSERT INTO tqe_thresholds VALUES ('DGIMThresh', 70, 'night-train', 99)");
    EXPECT_EQ(active().tqe.DGIMThresh, 70);

    replaceAndsf("DROP TABLE icd_config_set");
    std::filesystem::remove(pathOf(kAndsfPath));
    host.raise(SRM_ANDSF_REPLACED_EVENT);
    EXPECT_EQ(active().tqe.DGIMThresh, 70);
    EXPECT_THAT(active().ifMgr.AuthApps, SizeIs(1));
    EXPECT_THAT(first.masks, ElementsAre(0x0202));
    ASSERT_THAT(sent<AndsfAppliedNotice>(), SizeIs(3));
    EXPECT_EQ(sent<AndsfAppliedNotice>().back().applied, 1U);
}

TEST_F(SharedPolicyTest, TheMaskTellsWhatARewriteHasChanged) {
    const struct {
        XmlChange change;
        std::vector<int> masks;
    } cases[] = {
        {{"DefaultState", "OFF"}, {0x0006}}, {{"PathHistory", 1}, {0x000A}},
        {{"T_BLACKLIST_BQE", 1}, {0x0022}},  {{"T_BLACKLIST_ICD", 1}, {0x0022}},
        {{"T_BLACKLIST_CQE", 1}, {0x0022}},  {{"HysteresisTimer", 1}, {0x0082}},
        {{"alphaTQE", 0.5}, {0x0202}},       {{"ICD_Timeout", 1}, {}},
        {{"T_passiveBQE", 1}, {}},
    };
    start();
    subscribe(first);
    for (const auto& [change, masks] : cases) {
        device.writePolicy();
        settle();
        first.masks.clear();
        device.writePolicy({change});
        settle();
        EXPECT_EQ(first.masks, masks) << change.element;
    }
}

class ChipsetPolicyTest : public SharedPolicyTest,
                          public testing::WithParamInterface<std::pair<chipsetType_t, uint32_t>> {};

TEST_P(ChipsetPolicyTest, ChannelThresholdsAreSetAndComparedByChipsetClass) {
    const auto [chipset, chipsetClass] = GetParam();
    const bool tarsk = chipsetClass != 0;
    host.resources.chipset = chipset;
    device.writeAndsf("INSERT INTO cqe_thresholds VALUES ('CQETimer', 9, NULL, 1)");
    start();
    subscribe(first);
    host.wifiUp(kSsid, kBssid);
    host.wifiUp(kSsid, kBssid);
    EXPECT_THAT(first.masks, ElementsAre(0x0242));

    BrelCQEConfigType& cqe = policy->getModulesConfiguration()->cqe;
    EXPECT_EQ(cqe.wlanChipSetType, chipsetClass);
    EXPECT_EQ(cqe.CQETimer, 2U);
    EXPECT_EQ(cqe.tarskConfigType == kDefaultTarskConfig, tarsk);

    const auto maskAfterChanging = [&](auto& field) {
        const auto before = std::exchange(field, 1);
        uint16_t mask = 0;
        policy->compareModulesCfgBuffers(mask);
        field = before;
        return mask;
    };
    EXPECT_EQ(maskAfterChanging(cqe.RSSIDropThreshold[BAND_6_GHZ]), 0x0042);
    if (tarsk) {
        EXPECT_EQ(maskAfterChanging(cqe.tarskConfigType.Peram_Thr), 0x0042);
    } else {
        EXPECT_EQ(maskAfterChanging(cqe.ostrelConfigType.MACMibThreshold2b), 0x0042);
        EXPECT_EQ(maskAfterChanging(cqe.ostrelConfigType.FailMetricWeight2a), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, ChipsetPolicyTest,
                         testing::Values(std::pair(CHIPSET_OSTREL, 0U),
                                         std::pair(CHIPSET_TARSK, 1U),
                                         std::pair(CHIPSET_PELGOR, 3U)));

TEST_F(SharedPolicyTest, ListenersAreCalledAfterEachSubscriberAndNotWithoutOne) {
    int calls = 0;
    policy->regEventCallback(
        ORV_POLICY_CHANGED_EVENT,
        [](OrvPolicyUpdateEvent_e, const void*, void* count) { ++*static_cast<int*>(count); },
        &calls);
    start();
    EXPECT_EQ(policy->subscribeUpdateNotificationHdlr(nullptr, &first), ORV_RET_ERROR);
    changeThePolicy();
    EXPECT_EQ(calls, 0);

    subscribe(first);
    subscribe(second);
    changeThePolicy();
    EXPECT_EQ(calls, 2);
}

TEST_F(SharedPolicyTest, UnsubscribingRemovesThatPairAloneEvenDuringANotification) {
    Subscriber third;
    start();
    for (Subscriber* subscriber : {&first, &second, &third}) subscribe(*subscriber);
    policy->unSubscribeUpdateNotificationHdlr([](BrelPPCUpdCbDataType) {}, &third);
    first.then = [&] {
        unsubscribe(first);
        unsubscribe(second);
    };
    changeThePolicy();
    changeThePolicy();

    EXPECT_THAT(first.masks, SizeIs(1));
    EXPECT_THAT(second.masks, IsEmpty());
    EXPECT_THAT(third.masks, SizeIs(2));
}

}  // namespace
