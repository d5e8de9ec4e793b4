/*
 * Checks that timers and subscriptions owned by an object can be changed from inside their own
 * callbacks and leave nothing behind. The fixture's timer callback counts its runs and carries out
 * one chosen action, after which the tests compare the count with simulated time.
 */
#include "base/ScopedTimer.h"
#include "base/Subscription.h"
#include "support/HostTest.h"

namespace {

class OwnedHandles : public HostTest {
protected:
    static int onTimer(void* fixture) {
        auto& self = *static_cast<OwnedHandles*>(fixture);
        ++self.runs;
        // The action is taken out before it runs, so it happens in the first run alone and later
        // runs just count.
        if (self.inCallback) std::exchange(self.inCallback, nullptr)();
        return OrvTimer::kRepeat;
    }

    std::unique_ptr<ScopedTimer> timer = std::make_unique<ScopedTimer>(host.timer);
    std::function<void()> inCallback;
    int runs = 0;
};

// Re-arming at 3 s after the first run gives runs at 1, 4, 7 and 10 s, which makes four. The case
// that destroys the timer has to come last, because the others still need it.
TEST_F(OwnedHandles, ATimersCallbackMayRearmCancelOrDestroyIt) {
    const struct {
        const char* what;
        std::function<void()> inCallback;
        int runsInTenSeconds;
    } cases[] = {
        {"leaves it", [] {}, 10},
        {"cancels", [&] { timer->cancel(); }, 1},
        {"re-arms once", [&] { timer->startOnce(1s, onTimer, this); }, 2},
        {"re-arms slower", [&] { timer->startRepeating(3s, onTimer, this); }, 4},
        {"re-arms and cancels", [&] { timer->startOnce(1s, onTimer, this), timer->cancel(); }, 1},
        {"destroys", [&] { timer.reset(); }, 1},
    };
    for (const auto& test : cases) {
        runs = 0;
        inCallback = test.inCallback;
        timer->startRepeating(1s, onTimer, this);
        runFor(10s);
        EXPECT_EQ(runs, test.runsInTenSeconds) << test.what;
    }
}

TEST_F(OwnedHandles, AOneShotTimerIsDisarmedInItsCallbackAndAHugeDelaySaturates) {
    inCallback = [&] { EXPECT_FALSE(timer->isArmed()); };
    // The delay is far beyond the longest one allowed, so it is cut to kLongestDelay and fires
    // exactly then. The callback asks to repeat, but a one-shot timer is already disarmed.
    timer->startOnce(std::chrono::seconds(UINT32_MAX), onTimer, this);

    runFor(ScopedTimer::kLongestDelay - 1ms);
    EXPECT_EQ(runs, 0);
    runFor(1ms);
    EXPECT_EQ(runs, 1);
}

TEST_F(OwnedHandles, ASubscriptionRemovesOnlyItsOwnRegistration) {
    const auto count = [](SrmEvent, const void*, void* calls) { ++*static_cast<int*>(calls); };
    int leaverCalls = 0;
    int stayerCalls = 0;
    Subscription<SrmEvent> stayer;
    stayer.subscribe(host.srm, {SRM_SCREEN_STATE_CHANGE_EVENT}, count, &stayerCalls);
    // The temporary ends with this statement and takes its registration along. Event and function
    // are the same as the stayer's, so the data pointer has to tell them apart.
    Subscription<SrmEvent>().subscribe(host.srm, {SRM_SCREEN_STATE_CHANGE_EVENT}, count,
                                       &leaverCalls);

    host.setScreen(false);

    EXPECT_EQ(leaverCalls, 0);
    EXPECT_EQ(stayerCalls, 1);
}

}  // namespace
