/*
 * Runs one scenario from the command line. The options are read first, then the whole scenario is
 * parsed and the root directory checked, and only then does play build the daemon and run the
 * steps. Bad usage, a bad scenario or a bad root ends with status 2, and any other exception with
 * EXIT_FAILURE.
 */
#include <getopt.h>

#include <cstdio>
#include <filesystem>

#include "ReferenceHost.h"
#include "Scenario.h"

namespace {

constexpr int kBadInput = 2;
// A name's index must be its level's value, as parseLevel and the log sink both index by level.
constexpr const char* kLevelNames[] = {"trace", "debug", "info", "warning", "error"};
constexpr const char* kUsage =
    "usage: huxhost --root DIR [--log LEVEL] SCENARIO\n"
    "  DIR    stands for the device's /\n"
    "  LEVEL  trace, debug, info, warning or error, or its number from 0 to 4\n";

struct Options {
    std::string root;
    OrvLogLevel logLevel = ORV_LOG_NOTHING;
    std::string scenario;
};

std::optional<OrvLogLevel> parseLevel(const std::string& text) {
    for (int level = ORV_LOG_TRACE; level <= ORV_LOG_ERROR; ++level) {
        if (text == kLevelNames[level] || text == std::to_string(level)) return OrvLogLevel{level};
    }
    return std::nullopt;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    const option known[] = {
        {"root", required_argument, nullptr, 'r'}, {"log", required_argument, nullptr, 'l'}, {}};
    Options options;
    for (int letter = 0; (letter = getopt_long(argc, argv, "", known, nullptr)) != -1;) {
        const auto level = letter == 'l' ? parseLevel(optarg) : std::nullopt;
        if (letter != 'r' && !level) return std::nullopt;
        if (letter == 'r') options.root = optarg;
        if (level) options.logLevel = *level;
    }
    // getopt_long moves the options to the front, so optind is the first plain argument, and there
    // must be exactly one. For "huxhost --root dir file", argc is 4 and optind is 3.
    if (options.root.empty() || optind != argc - 1) return std::nullopt;
    options.scenario = argv[optind];
    return options;
}

void play(const Scenario& scenario, const Options& options) {
    // Root and clock come before the daemon, whose simulated kernel reads the clock as it is
    // built.
    standin::setDeviceRoot(options.root);
    standin::useVirtualClock();
    ReferenceHost daemon;
    standin::setLogSink(options.logLevel, [](const standin::LogLine& line) {
        // Drops trailing newlines, as the format adds its own. For a text of nothing but newlines,
        // npos + 1 is 0 and the result is empty.
        const std::string text = line.text.substr(0, line.text.find_last_not_of('\n') + 1);
        std::fprintf(stderr, "%-7s %d %s\n", kLevelNames[line.level], line.module, text.c_str());
    });
    scenario.play(daemon);
}

}  // namespace

int main(int argc, char** argv) try {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return kBadInput;
    }
    const Scenario scenario(options->scenario);
    if (!std::filesystem::is_directory(options->root)) {
        std::fprintf(stderr, "huxhost: %s is not a directory\n", options->root.c_str());
        return kBadInput;
    }
    // Keeps the transcript in step with the log when both go to one file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    play(scenario, *options);
    return EXIT_SUCCESS;
} catch (const ScenarioError& error) {
    // This handler must stand first: ScenarioError is also a std::exception, and the other handler
    // would return EXIT_FAILURE for it.
    std::fprintf(stderr, "%s\n", error.what());
    return kBadInput;
} catch (const std::exception& error) {
    std::fprintf(stderr, "huxhost: %s\n", error.what());
    return EXIT_FAILURE;
}
