#include "EventLoop.h"

#include <poll.h>

#include <algorithm>
#include <vector>

#include "StandInPlatform.h"

using namespace std::chrono_literals;

namespace standin {
namespace {

// A timer that repeated without delay would keep virtual time from ever passing.
constexpr EventLoop::Duration kShortestRepeat = 1ms;
// A condition that another thread fulfils wakes no descriptor, so it is looked at this often.
constexpr EventLoop::Duration kConditionPeriod = 10ms;

}  // namespace

int EventLoop::addTimer(Duration delay, OrvTimer::Callback callback, void* data) {
    return add(delay, std::bind_front(callback, data), false);
}

void EventLoop::removeTimer(int id) {
    if (const auto timer = mTimers.extract(id)) mQueue.erase({timer.mapped().due, id});
}

void EventLoop::addDescriptor(int fd, OrvCom::Handler handler, void* context) {
    mDescriptors[fd] = {handler, context, ++mLastSerial};
}

void EventLoop::removeDescriptor(int fd) {
    mDescriptors.erase(fd);
}

void EventLoop::post(Duration delay, std::function<void()> task) {
    auto once = [task = std::move(task)] {
        task();
        return OrvTimer::kDone;
    };
    add(delay, std::move(once), true);
}

void EventLoop::runFor(Duration duration) {
    runUntil([] { return false; }, duration);
}

bool EventLoop::runUntil(const Condition& done, Duration limit) {
    const Duration end = timeSinceBoot() + limit;
    serveDescriptors(0ns);
    while (!done()) {
        const Duration now = timeSinceBoot();
        if (runNextTimer(std::min(now, end))) {
            serveDescriptors(0ns);
            continue;
        }
        if (now >= end) return false;
        const Duration idle = std::min(end, mQueue.empty() ? end : mQueue.begin()->first) - now;
        if (isClockVirtual()) {
            advanceVirtualClock(idle);
        } else {
            serveDescriptors(std::min(idle, kConditionPeriod));
        }
    }
    return true;
}

bool EventLoop::awaitDescriptors(const Condition& done, Duration realLimit) {
    const auto end = std::chrono::steady_clock::now() + realLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        serveDescriptors(kConditionPeriod);
    }
    return true;
}

size_t EventLoop::timerCount() const {
    return std::ranges::count_if(mTimers,
                                 [](const auto& entry) { return !entry.second.isHostTask; });
}

int EventLoop::add(Duration delay, std::function<int()> callback, bool isHostTask) {
    const int id = ++mLastTimerId;
    const Duration interval = std::max(delay, 0ns);
    mTimers[id] = {.callback = std::move(callback), .interval = interval, .isHostTask = isHostTask};
    schedule(id, interval);
    return id;
}

void EventLoop::schedule(int id, Duration delay) {
    Timer& timer = mTimers.at(id);
    timer.due = timeSinceBoot() + delay;
    mQueue.emplace(timer.due, id);
}

bool EventLoop::runNextTimer(Duration until) {
    if (mQueue.empty() || mQueue.begin()->first > until) return false;
    const int id = mQueue.extract(mQueue.begin()).value().second;
    const Timer timer = mTimers.at(id);  // a copy: the callback may remove the original
    if (!timer.isHostTask) ++mWakeUps;

    const int result = timer.callback();

    if (result < 0) mTimers.erase(id);
    if (!mTimers.contains(id)) return true;
    const Duration next = result == OrvTimer::kRepeat ? timer.interval : result * 1ms;
    schedule(id, std::max(next, kShortestRepeat));
    return true;
}

void EventLoop::serveDescriptors(Duration timeout) {
    std::vector<pollfd> polled;
    for (const auto& entry : mDescriptors) polled.push_back({.fd = entry.first, .events = POLLIN});
    const uint64_t lastPolledSerial = mLastSerial;
    const timespec wait{.tv_sec = timeout / 1s, .tv_nsec = (timeout % 1s).count()};
    if (ppoll(polled.data(), polled.size(), &wait, nullptr) <= 0) return;

    for (const pollfd& entry : polled) {
        const auto found = mDescriptors.find(entry.fd);
        if (entry.revents == 0 || found == mDescriptors.end()) continue;
        const Descriptor descriptor = found->second;
        if (descriptor.serial <= lastPolledSerial) descriptor.handler(entry.fd, descriptor.context);
    }
}

}  // namespace standin
