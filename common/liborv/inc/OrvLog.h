#pragma once

#include <atomic>
#include <string>

enum OrvLogLevel : int {
    ORV_LOG_TRACE = 0,
    ORV_LOG_DEBUG = 1,
    ORV_LOG_INFO = 2,
    ORV_LOG_WARNING = 3,
    ORV_LOG_ERROR = 4,
    ORV_LOG_NOTHING = 5,
};

// The host's log. It may be written from any thread.
class OrvLog {
public:
    static constexpr int kVerbose = 3974;

    // The device's logging setting; kVerbose asks for the most detailed lines.
    static int getPropertyValue();

    bool isEnabled(OrvLogLevel level) const {
        return level >= mLevel.load(std::memory_order_relaxed);
    }
    void setLevel(OrvLogLevel level) { mLevel = level; }

    [[gnu::format(printf, 6, 7)]] void log(OrvLogLevel level, int module, const char* file,
                                           int line, const char* format, ...) const;

private:
    std::atomic<OrvLogLevel> mLevel{ORV_LOG_NOTHING};
};

class OrvMsg {
public:
    // Never null.
    static OrvLog* orv_log_class_ptr;
};

// A short dated history that the host shows in its bug reports.
class LocalLogBuffer {
public:
    void addLogWithTimestamp(std::string line);
};
