#include "OrvTimer.h"

#include "StandInHost.h"

using namespace std::chrono_literals;

namespace {

std::chrono::nanoseconds toDuration(const timespec& time) {
    return time.tv_sec * 1s + time.tv_nsec * 1ns;
}

timespec toTimeSpec(std::chrono::nanoseconds duration) {
    return {.tv_sec = duration / 1s, .tv_nsec = (duration % 1s).count()};
}

}  // namespace

int OrvTimer::addTimedCallback(long ms, Callback callback, void* data) {
    return standin::Host::current().loop.addTimer(ms * 1ms, callback, data);
}

void OrvTimer::removeTimedCallback(int id) {
    standin::Host::current().loop.removeTimer(id);
}

void OrvTimer::addTimeSpec(const timespec& a, const timespec& b, timespec& sum) {
    sum = toTimeSpec(toDuration(a) + toDuration(b));
}

bool OrvTimer::subTimeSpec(const timespec& a, const timespec& b, timespec& difference) {
    if (cmpTimeSpec(a, b) < 0) return false;
    difference = toTimeSpec(toDuration(a) - toDuration(b));
    return true;
}

int OrvTimer::cmpTimeSpec(const timespec& a, const timespec& b) {
    return (toDuration(a) > toDuration(b)) - (toDuration(a) < toDuration(b));
}
