#pragma once

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

// New content for elements of an example file. A plain name means every element of that name.
// "VALUE/Name" means the first one after an attribute with that value, as in "LTE/Threshold" or
// "Tarsk/CQETimer".
struct XmlChange {
    XmlChange(std::string name, std::string text)
        : element(std::move(name)), content(std::move(text)) {}
    template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number>>>
    XmlChange(std::string name, Number number)
        : XmlChange(std::move(name), std::to_string(number)) {
        if constexpr (std::is_same_v<Number, bool>) content = number ? "true" : "false";
    }

    std::string element;
    std::string content;
};
using XmlChanges = std::vector<XmlChange>;

// Puts the files of examples/device, as they are or with some values changed, under a directory
// that stands for the device's "/". Whatever goes wrong throws, a change that matches nothing too.
//
//     DeviceFiles device{pathOf("")};
//     device.writeProfile("voice", {{"BQE_Disabled", true}, {"RSSIDropThreshold", -85}});
//     device.writeProfile("video", {{"LTE/Threshold", 8000000}, {"DBD_Disabled", true}});
//     device.writePolicy({{"T_BLACKLIST_BQE", 60}});
class DeviceFiles {
public:
    static constexpr const char* kOperator = "ROW";
    static constexpr const char* kPolicyPath = "/data/vendor/connectivity/BrelConfig.xml";
    static constexpr const char* kAndsfPath = "/data/vendor/connectivity/andsf.db";

    explicit DeviceFiles(std::filesystem::path root) : mRoot(std::move(root)) {}

    // The three profiles, the policy file and the ANDSF database.
    void installExamples() const;

    // "profile-internet" and "profileTolv" start from their own examples. Any other name makes a
    // profile of kOperator from the example "voice". All of them have every estimator on.
    void writeProfile(const std::string& profile, const XmlChanges& changes = {}) const;
    void writePolicy(const XmlChanges& changes = {}) const;
    // Makes the example database anew, and then runs `statements` on it.
    void writeAndsf(const std::string& statements = "") const;

    // For a file that takes more than new values.
    static std::string profileText(const std::string& profile, const XmlChanges& changes = {});
    static std::string profilePath(const std::string& profile);
    void write(const std::string& devicePath, const std::string& content) const;

private:
    std::filesystem::path prepare(const std::string& devicePath) const;

    std::filesystem::path mRoot;
};
