#pragma once

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;

using Microseconds = std::chrono::duration<double, std::micro>;

// Ends the run, since a figure for something other than what was meant is worse than none.
inline void require(bool holds, const char* expectation) {
    if (!holds) throw std::runtime_error(std::string("expected that ") + expectation);
}

// The kernel's share included. Other programs disturb this less than they do the time of day.
inline std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Reading the clock is a system call, so `work` should take a good many of those.
template <typename Work>
Microseconds cpuTimeOf(Work work) {
    const auto start = threadCpuTime();
    work();
    return threadCpuTime() - start;
}

template <typename Work>
Microseconds meanCpuTimeOf(int times, Work work) {
    const auto repeat = [&] {
        for (int done = 0; done < times; ++done) work();
    };
    return cpuTimeOf(repeat) / times;
}
