#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The library's only way to a clock or a file of the device. On a device these are the plain system
// call and the path itself.
namespace platform {

// As clock_gettime: 0, or -1 with errno set.
int clockGetTime(clockid_t clock, timespec* now);

// The name under which this process opens the device's absolute `path`.
std::string devicePath(std::string_view path);

}  // namespace platform
