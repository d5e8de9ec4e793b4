#include "OrvLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ProcessWide.h"
#include "StandInHost.h"
#include "platform/Properties.h"

namespace {

constexpr size_t kLongestLine = 1024;

struct Sink {
    std::function<void(const standin::LogLine&)> write;
};

constinit OrvLog gLog;

}  // namespace

OrvLog* OrvMsg::orv_log_class_ptr = &gLog;

int OrvLog::getPropertyValue() {
    char value[PROPERTY_VALUE_MAX];
    property_get(standin::kLoggingProperty, value, std::getenv("ORV_LOGGING"));
    return std::atoi(value);
}

void OrvLog::log(OrvLogLevel level, int module, const char* /*file*/, int /*line*/,
                 const char* format, ...) const {
    if (!isEnabled(level)) return;
    char text[kLongestLine];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    standin::ProcessWide<Sink>::with([&](const Sink& sink) {
        if (sink.write) sink.write({level, module, text});
    });
}

void LocalLogBuffer::addLogWithTimestamp(std::string line) {
    standin::Host::current().reports.notes.push_back(std::move(line));
}

void standin::setLogSink(OrvLogLevel level, std::function<void(const LogLine&)> sink) {
    ProcessWide<Sink>::with([&](Sink& current) { current.write = std::move(sink); });
    gLog.setLevel(level);
}
