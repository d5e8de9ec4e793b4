#pragma once

#include <iomanip>
#include <iostream>
#include <sstream>

#include "StandInPlatform.h"

// The story of one simulation, each line led by the seconds since it began.
class Journal {
public:
    // With `aloud` each line is printed at once, so that a crash does not take the story with it.
    explicit Journal(bool aloud) : mOut(aloud ? std::cerr : mKept) {}

    template <typename... Words>
    void note(const Words&... words) {
        const std::chrono::duration<double> time = standin::timeSinceBoot() - mStart;
        std::ostringstream line;
        line << std::fixed << std::setprecision(3) << std::setw(8) << time.count();
        ((line << ' ' << words), ...) << '\n';
        mOut << line.str();
    }

    template <typename... Words>
    void fail(const Words&... words) {
        note("VIOLATION:", words...);
        mFailed = true;
    }

    bool hasFailed() const { return mFailed; }
    std::string text() const { return mKept.str(); }

private:
    const std::chrono::nanoseconds mStart = standin::timeSinceBoot();
    std::ostringstream mKept;
    std::ostream& mOut;
    bool mFailed = false;
};
