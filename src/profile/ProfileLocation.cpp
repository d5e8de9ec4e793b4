#include "profile/ProfileLocation.h"

#include <unistd.h>

#include "base/Log.h"
#include "base/ProfileNames.h"
#include "platform/Device.h"

namespace {

constexpr LogModule kLogModule = LogModule::kProfile;

constexpr const char* kVendorProfileDirectory = "/vendor/etc/orv/huxclient";
constexpr const char* kSystemProfileDirectory = "/system/vendor/etc/orv/huxclient";
constexpr const char* kOverrideDirectory = "/data/vendor/connectivity/huxclient/profiles_override";

// The profiles that are the same for every operator, and cannot be overridden.
constexpr struct {
    const char* profile;
    const char* directory;
} kDeviceProfiles[] = {
    {kInternetProfile, "/data/vendor/connectivity"},
    {kTolvProfile, "/vendor/etc/orv/"},
};

std::string fileIn(const char* directory, const std::string& name) {
    return directory + ('/' + name + ".xml");
}

bool exists(const std::string& path) {
    return access(platform::devicePath(path).c_str(), F_OK) == 0;
}

// A NUL would end the path early.
bool isPlainName(const std::string& name) {
    return name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string locateOperatorProfile(const std::string& profile, const std::string& operatorName,
                                  bool overrideEnabled) {
    if (overrideEnabled) {
        HUX_LOGD("Override setting is enabled, read profiles from alternate location");
        if (std::string path = fileIn(kOverrideDirectory, profile); exists(path)) return path;
        HUX_LOGD("Profile read from alternate Location failed. Fallback to default location");
    }
    const std::string name = operatorName + '/' + operatorName + '_' + profile;
    if (std::string path = fileIn(kVendorProfileDirectory, name); exists(path)) return path;
    HUX_LOGD("Reading profiles from /vendor failed. Fallback to /system location");
    return fileIn(kSystemProfileDirectory, name);
}

}  // namespace

std::optional<std::string> locateProfile(const std::string& profile,
                                         const std::string& operatorName, bool overrideEnabled) {
    if (profile.empty()) {
        HUX_LOGE("invalid file name passed to readXMLFile with fileNameIn=NULL");
        return std::nullopt;
    }
    for (const auto& fixed : kDeviceProfiles) {
        if (profile == fixed.profile) return fileIn(fixed.directory, profile);
    }
    if (!isPlainName(profile) || !isPlainName(operatorName)) {
        HUX_LOGE("refusing profile %s of operator %s: not a plain file name", profile.c_str(),
                 operatorName.c_str());
        return std::nullopt;
    }
    std::string path = locateOperatorProfile(profile, operatorName, overrideEnabled);
    HUX_LOGD("Reading profile file: %s ", path.c_str());
    return path;
}
