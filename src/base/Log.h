#pragma once

#include "OrvLog.h"

// The numbers under which the host files our lines. Each source that logs names its own:
//
//     constexpr LogModule kLogModule = LogModule::kBitrate;
enum class LogModule : int {
    kHostMessage = 10355,
    kUtilities = 10359,
    kPolicy = 10366,
    kProfile = 10367,
    kCore = 10369,
    kBitrate = 10370,
    kChannel = 10371,
    kConnectivity = 10372,
    kSelection = 10373,
    kDefaultSelector = 10374,
    kTransport = 10378,
    kMultilink = 10380,
};

// Whether the device asks for the most detailed lines. It reads a property, so keep the answer.
inline bool isVerboseLogging() {
    return OrvLog::getPropertyValue() == OrvLog::kVerbose;
}

// Whether a line of this level would be kept, for work that takes more than the line's arguments.
inline bool isLogged(OrvLogLevel level) {
    return OrvMsg::orv_log_class_ptr->isEnabled(level);
}

// For code that logs on behalf of several modules. The arguments of a line that the host would drop
// are not evaluated.
#define HUX_LOG_AS(module, level, ...)                                                           \
    (isLogged(level) ? OrvMsg::orv_log_class_ptr->log(level, static_cast<int>(module), __FILE__, \
                                                      __LINE__, __VA_ARGS__)                     \
                     : void())

#define HUX_LOG(level, ...) HUX_LOG_AS(kLogModule, level, __VA_ARGS__)
#define HUX_LOGT(...) HUX_LOG(ORV_LOG_TRACE, __VA_ARGS__)
#define HUX_LOGD(...) HUX_LOG(ORV_LOG_DEBUG, __VA_ARGS__)
#define HUX_LOGI(...) HUX_LOG(ORV_LOG_INFO, __VA_ARGS__)
#define HUX_LOGW(...) HUX_LOG(ORV_LOG_WARNING, __VA_ARGS__)
#define HUX_LOGE(...) HUX_LOG(ORV_LOG_ERROR, __VA_ARGS__)

// The two arguments of a leading "%s:%d".
#define HUX_HERE __PRETTY_FUNCTION__, __LINE__

// Notes that this line was reached.
#define HUX_TRACE() HUX_LOGT("%s:%d", HUX_HERE)
