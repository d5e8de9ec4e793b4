/*
 * Checks timers and descriptor handlers on the host's event loop: when a callback runs again, and
 * what happens when it removes registrations that the loop is just serving. Timed callbacks and
 * handlers get their state through a context pointer and find the host with `Host::current()`.
 */
#include <sys/eventfd.h>

#include "base/UniqueFd.h"
#include "support/HostTest.h"

namespace {

using EventLoop = HostTest;
using testing::ElementsAre;

TEST_F(EventLoop, ACallbacksResultSetsItsNextRun) {
    struct Script {
        std::vector<int> results;
        std::chrono::nanoseconds start = standin::timeSinceBoot();
        std::vector<long> ranAtMs;
    } script{{OrvTimer::kRepeat, 30, OrvTimer::kRepeat, OrvTimer::kDone}};
    const auto play = [](void* data) {
        auto& self = *static_cast<Script*>(data);
        self.ranAtMs.push_back((standin::timeSinceBoot() - self.start) / 1ms);
        // Gives the scripted result for this run. `at` throws if the timer runs once more after
        // kDone.
        return self.results.at(self.ranAtMs.size() - 1);
    };

    host.timer.addTimedCallback(100, play, &script);
    runFor(24h);

    // A repeat after a delay of the callback's own goes back to the registered interval.
    EXPECT_THAT(script.ranAtMs, ElementsAre(100, 200, 230, 330));
}

TEST_F(EventLoop, ATimerMayRemoveItself) {
    int id = 0;
    const auto leave = [](void* ownId) {
        standin::Host::current().timer.removeTimedCallback(*static_cast<int*>(ownId));
        // Asks for a repeat although the timer is gone. The single wake-up shows that it is not
        // armed again.
        return OrvTimer::kRepeat;
    };
    id = host.timer.addTimedCallback(10, leave, &id);

    runFor(1s);

    EXPECT_EQ(host.loop.wakeUps(), 1U);
}

TEST_F(EventLoop, ADescriptorRemovedByAnEarlierHandlerIsNotServed) {
    struct Pair {
        // A start value of 1 makes both descriptors readable at once, and nobody reads them, so
        // they stay ready until removed.
        UniqueFd fds[2] = {UniqueFd(eventfd(1, 0)), UniqueFd(eventfd(1, 0))};
        int served = 0;
    } pair;
    const auto removeBoth = [](int, void* context) {
        auto& self = *static_cast<Pair*>(context);
        ++self.served;
        for (const UniqueFd& fd : self.fds) {
            standin::Host::current().com.removeComEventHandler(fd.get());
        }
    };
    for (const UniqueFd& fd : pair.fds) {
        host.com.addComEventHandler(fd.get(), removeBoth, &pair, nullptr, COM_WATCH_READABLE);
    }

    runFor(1s);

    EXPECT_EQ(pair.served, 1);
}

TEST_F(EventLoop, OnTheRealClockATimerWaitsItsTime) {
    standin::useRealClock();
    const auto start = std::chrono::steady_clock::now();
    bool ran = false;
    host.loop.post(20ms, [&] { ran = true; });

    ASSERT_TRUE(host.loop.runUntil([&] { return ran; }, 10s));

    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

}  // namespace
