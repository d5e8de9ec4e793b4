#pragma once

#include <optional>
#include <string>

// The device's path of a profile's file, which need not exist. There is none for a name that would
// lead out of the profile directories.
std::optional<std::string> locateProfile(const std::string& profile,
                                         const std::string& operatorName, bool overrideEnabled);
