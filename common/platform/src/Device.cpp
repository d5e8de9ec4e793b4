/*
 * Serves clock reads and device paths, either from the machine itself or from settings that hold
 * for the whole process. Virtual time is two atomics, the time since boot and the date at boot;
 * the date is their sum, so advancing the first moves every clock together. The root directory is
 * a string and goes behind the ProcessWide lock instead.
 */
#include "platform/Device.h"

#include <atomic>
#include <cerrno>

#include "ProcessWide.h"
#include "StandInPlatform.h"

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr nanoseconds kVirtualUptime = 1000s;
constexpr nanoseconds kVirtualDate = 1'768'478'400s;  // noon UTC, 15 January 2026

std::atomic<bool> gVirtual{false};
std::atomic<bool> gFailing{false};
std::atomic<nanoseconds> gSinceBoot;
std::atomic<nanoseconds> gBootDate;

struct Root {
    std::string directory;
};

}  // namespace

int platform::clockGetTime(clockid_t clock, timespec* now) {
    if (gFailing) {
        errno = EINVAL;
        return -1;
    }
    if (!gVirtual) return clock_gettime(clock, now);
    // Clocks other than CLOCK_REALTIME all read as the time since boot.
    const nanoseconds time = gSinceBoot.load() + (clock == CLOCK_REALTIME ? gBootDate.load() : 0ns);
    *now = {.tv_sec = time / 1s, .tv_nsec = (time % 1s).count()};
    return 0;
}

std::string platform::devicePath(std::string_view path) {
    return standin::ProcessWide<Root>::with(
        [&](const Root& root) { return root.directory + std::string(path); });
}

namespace standin {

void setDeviceRoot(const std::string& directory) {
    ProcessWide<Root>::with([&](Root& root) { root.directory = directory; });
}

void useVirtualClock() {
    gSinceBoot = kVirtualUptime;
    // The first date read is then exactly kVirtualDate: 1,768,477,400 s at boot plus 1,000 s of
    // uptime.
    gBootDate = kVirtualDate - kVirtualUptime;
    gVirtual = true;
}

void useRealClock() {
    gVirtual = false;
}

bool isClockVirtual() {
    return gVirtual;
}

void advanceVirtualClock(nanoseconds step) {
    gSinceBoot = gSinceBoot.load() + step;
}

void setVirtualDate(std::chrono::seconds sinceEpoch) {
    gBootDate = sinceEpoch - gSinceBoot.load();
}

void setClockFailing(bool failing) {
    gFailing = failing;
}

nanoseconds timeSinceBoot() {
    if (gVirtual) return gSinceBoot;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

}  // namespace standin
