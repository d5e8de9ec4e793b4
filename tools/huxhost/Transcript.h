#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "HuxObserver.h"
#include "StandInHost.h"

// Standard output: a line for each thing that the library tells the host. After the seconds since
// the start come fixed fields for a program, and then words for a person.
class Transcript {
public:
    void startClock();
    // Nothing is printed after this.
    void close() { mOpen = false; }

    void command(const std::string& text) const;
    void verdict(const std::string& profile, const HuxResult& result) const;
    void message(const standin::Message& message) const;
    void blacklist(const OrvBssidSet& bssids) const;
    void print(const std::string& fields, const std::string& words) const;

private:
    double seconds() const;

    std::optional<std::chrono::nanoseconds> mStart;
    bool mOpen = true;
};
