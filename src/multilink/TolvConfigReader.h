#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "OrvTypes.h"
#include "base/Export.h"

// The multi-link estimator's tuning.
struct TolvConfig {
    int latencyCount = 0;           // measurements in a row that a link must lose
    int latencyThreshold = 0;       // milliseconds by which it must lose each; negative for never
    int maxTcpConnects = 0;         // tries in a measurement
    float dnsTimeout = 0;           // whole seconds: for the answer, and again for the connection
    float lqaUpdateThreshold = 0;   // the least change of the shares' spread that is reported
    float lqaUpdateCountTimer = 0;  // whole milliseconds
    std::string probeHost;
};

// Reads tolv.conf, a file of "key:value" lines, once for each estimator. Numbers from a file that
// turns out invalid stay in force where the next file does not set them.
class HUX_EXPORT TolvConfigReader {
public:
    // The text of each value, by its key's place in the table of keys.
    using TolvConfigInfoMap = std::map<int, std::string>;

    // The device's own file or else the vendor's. Empty when neither gives a valid configuration.
    std::optional<TolvConfig> findandParseConfigFile();

    // Both leave `values` alone unless the text is well formed and holds a known key.
    static OrvRetType parseConfigFile(const char* path, TolvConfigInfoMap& values);
    static OrvRetType parseConfigStream(std::FILE* file, const char* path,
                                        TolvConfigInfoMap& values);

    // Takes the values in, and returns whether the configuration is valid with them.
    bool setConfig(const TolvConfigInfoMap& values);

private:
    struct Source;

    bool load(const Source& source);

    TolvConfig mConfig;
};
