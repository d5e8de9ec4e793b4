/*
 * Turns a scenario file into a list of steps and plays them on a daemon. The constructor strips
 * each line, looks up its first word in kCommands and hands the rest to that command's parser,
 * which checks the arguments and returns a closure. A closure touches the daemon only when play
 * calls it, so a mistake on the last line stops the run before the first step. Context carries
 * from line to line what the order of commands depends on: whether start was seen, and which
 * agents exist.
 */
#include "Scenario.h"

#include <fstream>
#include <set>

#include "Arguments.h"
#include "ReferenceHost.h"
#include "platform/Properties.h"

using standin::Host;

namespace {

using Action = Scenario::Action;

constexpr long kFastestBps = 100'000'000'000;
// The limit holds for each kind of flow. SimulatedKernel gives each flow its own port from 1024
// up, so 30,000 healthy and 30,000 stalled ones end at port 61,023, still within 16 bits.
constexpr long kMostFlows = 30'000;
constexpr long kLongestWaitSeconds = 366L * 24 * 60 * 60;

// A line's arguments, and what the lines before it have done.
struct Context {
    Arguments arguments{""};
    bool started = false;
    std::multiset<std::string> agents;
};

// An action that calls an operation of the daemon, of its host services or of its world.
template <typename Target, typename... Parameters, typename... Values>
Action call(void (Target::*operation)(Parameters...), Values... values) {
    return [=](ReferenceHost& daemon) {
        // The target is picked by its type from these three references, so an operation of any
        // other class does not compile.
        const auto targets = std::tie(daemon, daemon.host, daemon.world);
        (std::get<Target&>(targets).*operation)(values...);
    };
}

Action property(Context& line) {
    const std::string name = line.arguments.word("NAME");
    const std::string value = line.arguments.word("VALUE", PROPERTY_VALUE_MAX - 1);
    return [=](ReferenceHost&) { standin::setProperty(name, value); };
}

Action chipset(Context& line) {
    const auto type = line.arguments.choice<chipsetType_t>({{"generic", CHIPSET_GENERIC},
                                                            {"ostrel", CHIPSET_OSTREL},
                                                            {"tarsk", CHIPSET_TARSK},
                                                            {"sulvo", CHIPSET_SULVO},
                                                            {"pelgor", CHIPSET_PELGOR}});
    return [=](ReferenceHost& daemon) { daemon.host.resources.chipset = type; };
}

Action start(Context& line) {
    // Set while parsing, not while playing, so that the lines below are judged by their place in
    // the file.
    line.started = true;
    return call(&ReferenceHost::start);
}

Action agent(Context& line) {
    return call(&ReferenceHost::createAgent, *line.agents.insert(line.arguments.word("PROFILE")));
}

Action drop(Context& line) {
    const std::string profile = line.arguments.word("PROFILE");
    // extract removes a single entry, where erase by key would remove every equal one. After two
    // agent lines for one profile, two drops pass and a third throws.
    if (!line.agents.extract(profile))
        throw std::invalid_argument("there is no agent '" + profile + "'");
    return call(&ReferenceHost::dropAgent, profile);
}

Action wifi(Context& line) {
    if (!line.arguments.either("up", "down")) return call(&Host::wifiDown);
    // Read into a variable first, because the order in which a call's arguments are evaluated is
    // unspecified, and the SSID must be taken before the BSSID.
    const std::string ssid = line.arguments.word("SSID", ORV_SSID_SIZE - 1);
    return call(&Host::wifiUp, ssid, line.arguments.word("BSSID", ORV_BSSID_SIZE - 1));
}

Action cell(Context& line) {
    if (!line.arguments.either("up", "down")) return call(&Host::cellDown);
    return call(&Host::cellUp,
                orv_rat_subtype{line.arguments.number<int>("SUBTYPE", 0, INT32_MAX)});
}

Action defaultNetwork(Context& line) {
    return call(&Host::setDefaultNetwork,
                line.arguments.either("wlan", "wwan") ? ORV_RAT_WLAN : ORV_RAT_WWAN);
}

template <void (Host::*kSetter)(bool)>
Action onOrOff(Context& line) {
    return call(kSetter, line.arguments.either("on", "off"));
}

Action rssi(Context& line) {
    return call(&SimulatedWorld::setRssi, line.arguments.number<int>("DBM", INT16_MIN, INT16_MAX));
}

Action air(Context& line) {
    return call(&SimulatedWorld::setAir,
                line.arguments.either("clean", "congested") ? Air::kClean : Air::kCongested);
}

template <void (SimulatedWorld::*kSetter)(double)>
Action speed(Context& line) {
    return call(kSetter, line.arguments.number<double>("BITS_PER_SECOND", 0, kFastestBps));
}

Action flows(Context& line) {
    const auto healthy = line.arguments.number<unsigned>("HEALTHY", 0, kMostFlows);
    return call(&SimulatedWorld::setFlows, healthy,
                line.arguments.number<unsigned>("STALLED", 0, kMostFlows));
}

Action internet(Context& line) {
    return call(
        &SimulatedWorld::setInternet,
        line.arguments.choice<Internet>(
            {{"ok", Internet::kOk}, {"portal", Internet::kPortal}, {"silent", Internet::kSilent}}));
}

Action passTime(Context& line) {
    const std::chrono::duration<double> seconds(
        line.arguments.number<double>("SECONDS", 0, kLongestWaitSeconds));
    // Rounds to the nearest microsecond: 1.5 becomes 1,500,000. The longest wait, 31,622,400
    // seconds, is about 3.2e13 microseconds and fits easily in 64 bits.
    const auto duration = std::chrono::round<std::chrono::microseconds>(seconds);
    return [=](ReferenceHost& daemon) { daemon.host.loop.runFor(duration); };
}

Action replaceAndsf(Context& /*line*/) {
    return [](ReferenceHost& daemon) { daemon.host.raise(SRM_ANDSF_REPLACED_EVENT); };
}

template <void (ReferenceHost::*kOperation)()>
Action plain(Context& /*line*/) {
    return call(kOperation);
}

enum class When { kAnyTime, kBeforeStart, kAfterStart };

struct Command {
    std::string_view name;
    // Gets the line with the command's name already taken off, and must consume all its arguments,
    // since parse rejects what is left.
    Action (*parse)(Context& line);
    When when = When::kAnyTime;
};

constexpr Command kCommands[] = {
    {"property", property},
    {"chipset", chipset, When::kBeforeStart},
    {"start", start},
    {"agent", agent, When::kAfterStart},
    {"drop", drop, When::kAfterStart},
    {"wifi", wifi},
    {"cell", cell},
    {"default", defaultNetwork},
    {"screen", onOrOff<&Host::setScreen>},
    {"mobile-data", onOrOff<&Host::setMobileData>},
    {"mobile-service", onOrOff<&Host::setMobileService>},
    {"rssi", rssi},
    {"air", air},
    {"traffic", speed<&SimulatedWorld::setTraffic>},
    {"flows", flows},
    {"internet", internet},
    {"backhaul", speed<&SimulatedWorld::setBackhaul>},
    {"wait", passTime},
    {"replace-andsf", replaceAndsf},
    {"permit-blacklisting", plain<&ReferenceHost::permitBlacklisting>, When::kAfterStart},
    {"test-backhaul", plain<&ReferenceHost::testBackhaul>, When::kAfterStart},
};

// Throws std::invalid_argument.
Action parse(const std::string& text, Context& line) {
    line.arguments = Arguments(text);
    const std::string name = line.arguments.word("command");
    const Command* command = std::ranges::find(kCommands, name, &Command::name);
    if (command == std::end(kCommands))
        throw std::invalid_argument("unknown command '" + name + "'");
    // One comparison covers both directions. Before start the forbidden value is kAfterStart, so
    // agent throws; after it the forbidden value is kBeforeStart, so chipset throws. kAnyTime
    // equals neither.
    if (command->when == (line.started ? When::kBeforeStart : When::kAfterStart)) {
        throw std::invalid_argument(
            name + (line.started ? " must come before start" : " must come after start"));
    }
    Action action = command->parse(line);
    if (!line.arguments.atEnd()) {
        throw std::invalid_argument("unexpected '" + line.arguments.word("") + "' after " + name);
    }
    return action;
}

std::string trimmed(const std::string& text) {
    constexpr const char* kBlanks = " \t\r\v\f";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    // A last non-blank must exist here, as a first was found. For a space, "up" and a carriage
    // return, first is 1 and the last is 2, so the length is 2 + 1 - 1 = 2.
    return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

}  // namespace

Scenario::Scenario(const std::string& path) {
    int lineNumber = 0;
    const auto errorHere = [&](const std::string& what) {
        return ScenarioError(path + ":" + std::to_string(lineNumber) + ": " + what);
    };
    std::ifstream file(path);
    Context context;
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        const std::string text = trimmed(line.substr(0, line.find('#')));
        try {
            if (!text.empty()) mSteps.push_back({trimmed(line), parse(text, context)});
        } catch (const std::invalid_argument& error) {
            throw errorHere(error.what());
        }
    }
    if (!file.eof()) throw errorHere(std::string("cannot read it: ") + std::strerror(errno));
}

void Scenario::play(ReferenceHost& daemon) const {
    for (const Step& step : mSteps) {
        // Printed before the action, so that what the action causes follows its command. A wait is
        // left out; the times on later lines show it.
        if (!step.text.starts_with("wait")) daemon.transcript.command(step.text);
        step.action(daemon);
    }
}
