/*
 * Gives each fuzzer a private copy of the example device, a simulated host and the loop that
 * libFuzzer calls. The initializer writes the seeds to files and names them on the command line.
 * Each input then goes through runAlone, which puts the host back afterwards, because one target
 * serves all inputs of the process. A broken promise ends the process through require, which
 * libFuzzer reports together with the input.
 */
#include "fuzz/FuzzTarget.h"

#include <unistd.h>

#include <fstream>

#include "base/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMostWakeUps = 200;

fs::path makePrivateDirectory() {
    std::string name = fs::temp_directory_path() / "hux-fuzz-XXXXXX";
    // Replaces the six X characters in place, so the name is complete only after this call.
    if (!mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), name);
    return name;
}

// Made at the first call and kept until the process exits, when its destructor removes the private
// directory.
FuzzTarget& target() {
    static const std::unique_ptr<FuzzTarget> instance = makeFuzzTarget();
    return *instance;
}

// The library's static initialisers have read the setting before any code of ours can change it.
void restartVerbose(char** argv) {
    setenv("ORV_LOGGING", std::to_string(OrvLog::kVerbose).c_str(), 1);
    // Returns only on failure. The new process finds verbose logging on, so it does not restart
    // again.
    execv("/proc/self/exe", argv);
    throw std::system_error(errno, std::generic_category(), argv[0]);
}

}  // namespace

FuzzTarget::FuzzTarget(chipsetType_t chipset) : root(makePrivateDirectory()) {
    fs::copy(HUX_EXAMPLES_DIR "/device", root, fs::copy_options::recursive);
    device.writeAndsf();
    standin::setDeviceRoot(root);
    standin::useVirtualClock();
    standin::setLogSink(ORV_LOG_TRACE, nullptr);
    host.resources.chipset = chipset;
}

FuzzTarget::~FuzzTarget() {
    // A destructor must not throw, so a failed removal is passed over.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string FuzzTarget::writeSeeds() {
    std::string paths;
    int count = 0;
    for (const Bytes& seed : seeds()) {
        const std::string name = "/seeds/" + std::to_string(++count);
        writeFile(name, seed);
        paths += (paths.empty() ? "" : ",") + root.string() + name;
    }
    return paths;
}

void FuzzTarget::runAlone(ByteSpan input) {
    const standin::Host::Resources resources = host.resources;
    const size_t registrations = countRegistrations();
    // Set up again for each input, so that a run does not depend on how long the earlier ones
    // took.
    standin::useVirtualClock();

    run(input);

    // The objects of the run are gone by now, so a timer, descriptor, listener or driver beyond
    // the earlier count has been leaked.
    require(countRegistrations() == registrations, "nothing stays registered with the host");
    // Answers that are still on their way would meet the next input.
    host.loop.runFor(1s);
    host.resources = resources;
    host.radio = {};
    host.reports = {};
}

Bytes FuzzTarget::readFile(const std::string& devicePath) const {
    std::ifstream file(root.string() + devicePath, std::ios::binary);
    require(file.is_open(), "the example device has the file");
    return {std::istreambuf_iterator<char>(file), {}};
}

void FuzzTarget::writeFile(const std::string& devicePath, ByteSpan content) const {
    device.write(devicePath, {content.begin(), content.end()});
}

void FuzzTarget::runFor(std::chrono::nanoseconds duration) {
    const auto start = standin::timeSinceBoot();
    // A timer that keeps firing without time passing would never let the loop finish. The limit of
    // 200 ends the wait, and the unchanged clock then fails the promise. The duration must
    // therefore be above zero.
    const uint64_t lastWakeUp = host.loop.wakeUps() + kMostWakeUps;
    host.loop.runUntil([&] { return host.loop.wakeUps() >= lastWakeUp; }, duration);
    require(standin::timeSinceBoot() > start, "timers let the host sleep");
}

size_t FuzzTarget::countRegistrations() const {
    return host.loop.timerCount() + host.loop.descriptorCount() + host.srm.listenerCount() +
           host.initializedDriverCount();
}

void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "ERROR: it does not hold that %s\n", promise);
    std::abort();
}

Bytes withAddition(Bytes text, std::string_view landmark, std::string_view addition) {
    // The addition goes right behind the first place where the landmark occurs; a landmark that is
    // missing aborts.
    const auto found = std::search(text.begin(), text.end(), landmark.begin(), landmark.end());
    require(found != text.end(), "the example has the place for a seed's addition");
    text.insert(found + std::ssize(landmark), addition.begin(), addition.end());
    return text;
}

std::vector<Bytes> splitMessages(ByteSpan datagram) {
    std::vector<Bytes> messages;
    while (!datagram.empty()) {
        size_t length = readPrefix<nlmsghdr>(datagram).nlmsg_len;
        // A length of 0 would never advance, and one that is too long would read past the end.
        // Either way the rest is taken as one message.
        if (length < sizeof(nlmsghdr) || length > datagram.size()) length = datagram.size();
        messages.emplace_back(datagram.begin(), datagram.begin() + length);
        // The next message starts at a multiple of four, but the last may lack its padding: a
        // length of 18 in 19 bytes would skip 20, so it is limited to 19.
        datagram = datagram.subspan(std::min(NLMSG_ALIGN(length), datagram.size()));
    }
    return messages;
}

// Adds the seeds to the command line, so that the program needs no argument.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (!isVerboseLogging()) restartVerbose(*argv);
    static std::string seedOption = "-seed_inputs=" + target().writeSeeds();
    // Static, like the option, because libFuzzer goes on using the pointers after the return. The
    // extra element copies the null pointer that ends the list.
    static std::vector<char*> arguments(*argv, *argv + *argc + 1);
    arguments.insert(arguments.begin() + 1, seedOption.data());
    *argv = arguments.data();
    ++*argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    target().runAlone({data, size});
    return 0;
}
