#pragma once

#include <ctime>

// Timed callbacks on the host's thread.
class OrvTimer {
public:
    // Returns kDone, kRepeat, or the milliseconds until it wants to run next.
    using Callback = int (*)(void* data);
    static constexpr int kDone = -1;
    static constexpr int kRepeat = 0;

    // Returns a positive id.
    int addTimedCallback(long ms, Callback callback, void* data);
    void removeTimedCallback(int id);

    static void addTimeSpec(const timespec& a, const timespec& b, timespec& sum);
    // False, with `difference` untouched, when `a` is earlier than `b`.
    static bool subTimeSpec(const timespec& a, const timespec& b, timespec& difference);
    // -1, 0 or 1 as `a` is earlier than, equal to or later than `b`.
    static int cmpTimeSpec(const timespec& a, const timespec& b);
};
