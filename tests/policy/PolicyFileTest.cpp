#include "PolicyTest.h"

using PolicyFileTest = PolicyTest;

TEST_F(PolicyFileTest, TheExampleDeviceLoadsAndFollowsARewrite) {
    device.installExamples();
    start();
    host.wifiUp(kSsid, kBssid);
    EXPECT_EQ(active().linkPathMgr.PathHistory, 180);
    EXPECT_FALSE(active().bqe.BQE_Disabled);
    EXPECT_FALSE(active().icd.ICD_Disabled);

    device.writePolicy({{"T_BLACKLIST_BQE", 60}});
    settle();
    EXPECT_EQ(active().ifMgr.T_BLACKLIST_BQE, 60);
}
