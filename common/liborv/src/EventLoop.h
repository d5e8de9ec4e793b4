#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "OrvCom.h"
#include "OrvTimer.h"

namespace standin {

// The host's one thread: timers and descriptors, on the platform's boot clock. On virtual time the
// loop jumps from one timer to the next. A callback may add or remove anything, itself included.
class EventLoop {
public:
    using Duration = std::chrono::nanoseconds;
    using Condition = std::function<bool()>;

    // What the library registers through OrvTimer and OrvCom. Ids are never reused.
    int addTimer(Duration delay, OrvTimer::Callback callback, void* data);
    void removeTimer(int id);
    void addDescriptor(int fd, OrvCom::Handler handler, void* context);
    void removeDescriptor(int fd);

    // Work of the host's own, which none of the counts below include.
    void post(Duration delay, std::function<void()> task);

    void runFor(Duration duration);
    // Stops early when `done`, and returns whether it did.
    bool runUntil(const Condition& done, Duration limit);
    // Serves descriptors alone, waiting in real time: how a test on virtual time awaits a thread.
    bool awaitDescriptors(const Condition& done, Duration realLimit);

    size_t timerCount() const;
    size_t descriptorCount() const { return mDescriptors.size(); }
    // How often a timer of the library has run.
    uint64_t wakeUps() const { return mWakeUps; }

private:
    struct Timer {
        std::function<int()> callback;
        Duration interval;  // as registered: a repeat keeps it, whatever delays came between
        Duration due;
        bool isHostTask;
    };

    struct Descriptor {
        OrvCom::Handler handler;
        void* context;
        uint64_t serial;  // tells a registration from an earlier one of the same number
    };

    int add(Duration delay, std::function<int()> callback, bool isHostTask);
    void schedule(int id, Duration delay);
    bool runNextTimer(Duration until);
    void serveDescriptors(Duration timeout);

    std::map<int, Timer> mTimers;
    std::set<std::pair<Duration, int>> mQueue;  // due time and id
    std::map<int, Descriptor> mDescriptors;
    int mLastTimerId = 0;
    uint64_t mLastSerial = 0;
    uint64_t mWakeUps = 0;
};

}  // namespace standin
