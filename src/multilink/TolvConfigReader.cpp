/*
 * Turns a text file into a checked TolvConfig, trying the candidate files in order until one
 * passes. Each file is parsed line by line into a map from key number to text, and setConfig then
 * writes the map into mConfig and checks the whole. A key's number is its position in kKeys, which
 * ties the parsing to the storing.
 */
#include "multilink/TolvConfigReader.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/Log.h"
#include "base/Text.h"
#include "platform/Device.h"

namespace {

constexpr LogModule kLogModule = LogModule::kMultilink;

// A longer line is read as several.
constexpr size_t kLongestLine = 256;
// A year of measurements at the usual period, in 8 MB. With no bound the kernel would grant the
// memory and end the host when it is touched.
constexpr int kMostLatencyCount = 1'000'000;

// Each stores a value and returns it as the log shows it.
template <int TolvConfig::*field>
std::string setInteger(TolvConfig& config, const std::string& text) {
    return std::to_string(config.*field = leadingInteger(text));
}

template <float TolvConfig::*field>
std::string setWholeFloat(TolvConfig& config, const std::string& text) {
    return std::to_string(config.*field = static_cast<float>(leadingInteger(text)));
}

// Text that does not start with a number gives 0, which isValid rejects.
template <float TolvConfig::*field>
std::string setFloat(TolvConfig& config, const std::string& text) {
    return std::to_string(config.*field = std::strtof(text.c_str(), nullptr));
}

std::string setProbeHost(TolvConfig& config, const std::string& text) {
    return config.probeHost = text;
}

struct Key {
    std::string_view text;
    const char* logName;
    std::string (*set)(TolvConfig& config, const std::string& text);
};

constexpr Key kKeys[] = {
    {"latency_count", "latencyCount", setInteger<&TolvConfig::latencyCount>},
    {"latency_threshold", "latencyThreshold", setInteger<&TolvConfig::latencyThreshold>},
    {"max_tcp_connects", "maxTcpConnects", setInteger<&TolvConfig::maxTcpConnects>},
    {"dns_timeout", "dnsTimeout", setWholeFloat<&TolvConfig::dnsTimeout>},
    {"lqa_update_threshold", "lqaUpdateThreshold", setFloat<&TolvConfig::lqaUpdateThreshold>},
    {"lqa_update_count_timer", "lqaUpdateCountTimer",
     setWholeFloat<&TolvConfig::lqaUpdateCountTimer>},
    {"tolv_http_url", "default_http_url", setProbeHost},
};

std::string_view trimLine(std::string_view line) {
    constexpr std::string_view kBlanks = " \t";
    if (line.ends_with('\n')) line.remove_suffix(1);
    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

// Returns false for a malformed line. Of two lines with one key, the first counts.
bool parseLine(std::string_view line, TolvConfigReader::TolvConfigInfoMap& values) {
    if (line.empty() || line.starts_with('#')) return true;
    // The first colon ends the key, so a value may hold colons itself: "tolv_http_url:a:b" gives
    // "a:b".
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    // Only the ends of the line were trimmed, so "latency_count : 5" has a key with a trailing
    // blank, matches nothing and is skipped. An unknown key is no error.
    const Key* key = std::ranges::find(kKeys, line.substr(0, colon), &Key::text);
    if (key != std::end(kKeys)) values.try_emplace(key - kKeys, line.substr(colon + 1));
    return true;
}

// The numbers start at 0, so one that no file has set fails here. A negative latencyThreshold
// passes. The comparisons with 0 also turn away a float that is not a number.
bool isValid(const TolvConfig& config) {
    return config.latencyCount > 0 && config.latencyCount <= kMostLatencyCount &&
           config.maxTcpConnects > 0 && config.latencyThreshold != 0 && config.dnsTimeout > 0 &&
           config.lqaUpdateCountTimer > 0 && config.lqaUpdateThreshold > 0 &&
           !config.probeHost.empty();
}

}  // namespace

// invalidLevel is for a file that parsed but failed the check, failureLevel for any failed load.
// The device's file has the milder levels, since the vendor's may still serve.
struct TolvConfigReader::Source {
    const char* path;
    const char* name;
    OrvLogLevel invalidLevel;
    OrvLogLevel failureLevel;
};

std::optional<TolvConfig> TolvConfigReader::findandParseConfigFile() {
    HUX_TRACE();
    constexpr Source kSources[] = {
        {"/data/tolv/tolv.conf", "config file", ORV_LOG_TRACE, ORV_LOG_WARNING},
        {"/vendor/etc/orv/tolv.conf", "default config file", ORV_LOG_ERROR, ORV_LOG_ERROR},
    };
    for (const Source& source : kSources) {
        if (load(source)) return mConfig;
        HUX_LOG(source.failureLevel, "%s:%d Failed to open %s, error %d", HUX_HERE, source.name,
                ORV_RET_ERROR);
    }
    return std::nullopt;
}

bool TolvConfigReader::load(const Source& source) {
    TolvConfigInfoMap values;
    if (parseConfigFile(source.path, values) != ORV_RET_OK) return false;
    HUX_LOGT("%s:%d config is extracting from %s", HUX_HERE, source.name);
    if (!setConfig(values)) {
        HUX_LOG(source.invalidLevel, "%s:%d Invalid values", HUX_HERE);
        return false;
    }
    HUX_LOGT("%s:%d config is now available", HUX_HERE);
    return true;
}

OrvRetType TolvConfigReader::parseConfigFile(const char* path, TolvConfigInfoMap& values) {
    HUX_TRACE();
    // The file is closed on every way out, and a null pointer is never handed to fclose. The "e"
    // asks for close-on-exec, so that child programs do not inherit the descriptor.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(platform::devicePath(path).c_str(), "re"), std::fclose);
    if (file) return parseConfigStream(file.get(), path, values);
    HUX_LOGE("%s:%d Failed to open file %s", HUX_HERE, path);
    return ORV_RET_ERROR;
}

OrvRetType TolvConfigReader::parseConfigStream(std::FILE* file, const char* path,
                                               TolvConfigInfoMap& values) {
    TolvConfigInfoMap found;
    // fgets stores at most one character less than the size, so a read takes up to 256, newline
    // included.
    char line[kLongestLine + 1];
    while (std::fgets(line, sizeof line, file)) {
        if (parseLine(trimLine(line), found)) continue;
        // One line with text but no colon rejects the whole file, including the good lines before
        // it.
        HUX_LOGE("%s:%d  Overflow Detected", HUX_HERE);
        return ORV_RET_ERROR;
    }
    // Also reached when the lines are well formed but none has a key from kKeys.
    if (found.empty()) {
        HUX_LOGT("%s:%d Couldn't find any valid tag from file %s", HUX_HERE, path);
        return ORV_RET_ERROR;
    }
    values = std::move(found);
    return ORV_RET_OK;
}

bool TolvConfigReader::setConfig(const TolvConfigInfoMap& values) {
    HUX_TRACE();
    // Unlike the numbers, the host is not carried over from a rejected file: each file must name
    // its own or fail the check.
    mConfig.probeHost.clear();
    for (int id = 0; id < std::ssize(kKeys); ++id) {
        if (!values.contains(id)) continue;
        const std::string shown = kKeys[id].set(mConfig, values.at(id));
        HUX_LOGT("%s:%d %s %s", HUX_HERE, kKeys[id].logName, shown.c_str());
    }
    if (isValid(mConfig)) return true;
    HUX_LOGW("%s:%d Invalid Params", HUX_HERE);
    return false;
}
