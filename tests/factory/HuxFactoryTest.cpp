/*
 * Checks the life of the library's single factory: what it refuses before creation, how it
 * recovers from a host that was not ready, and what is left after its deletion. Here init gives
 * the one instance, start also creates it, and deleting the instance lets the next init begin
 * anew. Leaks show as a difference between two footprints of the host.
 */
#include <fcntl.h>

#include "base/BrelUtils.h"
#include "support/LibraryTest.h"

namespace {

using testing::IsEmpty;

class Factory : public LibraryTest {
protected:
    // What the library holds of the host's.
    auto footprint() const {
        // Compared as a whole, so that a leak of any of the four kinds fails the test.
        return std::tuple(host.srm.listenerCount(), host.loop.descriptorCount(),
                          host.loop.timerCount(), openDescriptorCount());
    }

    OrvIpcReqMsg_s request;
};

TEST_F(Factory, RefusesWorkBeforeItIsCreated) {
    HuxFactory* factory = init();
    EXPECT_EQ(init(), factory);
    EXPECT_EQ(factory->createHuxAgent("voice", host.timer, host.com), nullptr);
    EXPECT_EQ(factory->destroyHuxAgent(nullptr), -1);
    EXPECT_EQ(factory->detectBrokenBackhaul(request, -1), BREL_RET_ERROR);
    EXPECT_TRUE(factory->isBbdDisabled());
    EXPECT_EQ(factory->getBitrateEstimator(), nullptr);
}

TEST_F(Factory, IsCreatedOnceHoweverOftenTheHostWasNotReady) {
    start();
    // The measure for later: two failed starts and two good ones must hold no more than this
    // single one.
    const auto once = footprint();
    delete init();

    host.resources.ready = false;
    start();
    start();
    EXPECT_NE(init()->getNetlinkSocket(), nullptr);
    host.resources.ready = true;
    EXPECT_EQ(init()->createHuxAgent("voice", host.timer, host.com), nullptr);

    BQSampling* estimator = start().getBitrateEstimator();
    EXPECT_EQ(start().getBitrateEstimator(), estimator);
    EXPECT_EQ(footprint(), once);

    Client& client = addClient();
    world.setInternet(Internet::kPortal);
    connect();
    EXPECT_EQ(next(client), Verdicts{kSlow}) << "the connectivity check must work too";
}

TEST_F(Factory, MakesAnInternetAgentOnlyForThatProfileAtLevelThree) {
    const struct {
        const char* level;
        const char* profile;
        bool observed;
    } cases[] = {
        {"3", "profile-internet", false},
        {"3", "Profile-Internet", true},
        {"1", "profile-internet", true},
        {"0x3", "profile-internet", true},
    };
    // The internet agent keeps notify from its observer, which tells it from an ordinary agent.
    // Both texts must match exactly: neither other capitals nor 0x3 will do.
    for (const auto& [level, profile, observed] : cases) {
        standin::setProperty(kFeatureProperty, level);
        Client& client = addClient(profile);
        HuxResult verdict = kGood;
        client.agent->notify(verdict);
        EXPECT_EQ(!client.take().empty(), observed) << level << ' ' << profile;
    }
}

TEST_F(Factory, WithoutSelectionASocketIsClosedUnselected) {
    HuxFactory& factory = start();
    const size_t before = openDescriptorCount();
    BrelVeshSockAddrUnion address;
    // The call takes over the descriptor and must close it even though it selects nothing.
    EXPECT_EQ(factory.Select(open("/dev/null", O_RDONLY), address, address, 1, 2, 3, 4),
              BREL_RET_NOT_SELECTED);
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_EQ(factory.verifySockExists(3, 4, 2, 5), 0);
    EXPECT_FALSE(factory.isDefaultSelectorStateWlanGood());
}

TEST_F(Factory, AgentsThatOutliveItFallSilentBesideAFreshOne) {
    // The ANDSF store stays open for the life of the process.
    delete &start();
    const auto nothing = footprint();
    Client& good = addClient("quick", {{"BQE_Disabled", true}});
    Client& testing = addClient();
    host.wifiUp(kSsid, kBssid);
    runFor(1s);
    ASSERT_EQ(good.take(), Verdicts{kGood});
    // Both agents stay with the test, which gets rid of them only after a new factory is running.
    delete init();

    Client& fresh = addClient();
    EXPECT_EQ(next(fresh), Verdicts{kGood});
    host.wifiDown();
    connect();
    destroy(good);
    delete std::exchange(testing.agent, nullptr);
    EXPECT_THAT(good.take(), IsEmpty());
    EXPECT_THAT(testing.take(), IsEmpty());

    // Its deletion is still due when the factory goes.
    fresh.onVerdict = [&](const HuxResult&) { destroy(fresh); };
    // The verdict that this causes makes the client destroy its own agent from within the
    // callback.
    host.wifiDown();
    delete init();
    EXPECT_EQ(footprint(), nothing);
}

}  // namespace
