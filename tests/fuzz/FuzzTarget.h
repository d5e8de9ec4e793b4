#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StandInHost.h"
#include "base/Netlink.h"
#include "support/DeviceFiles.h"

using namespace std::chrono_literals;
using standin::Bytes;

// One kind of outside bytes, and the way that they take through the library. Each program has one,
// for as long as it runs: a host on virtual time that formats every log line, with the example
// device in a temporary directory. An input that leaves a timer, a descriptor handler, an event
// registration or an initialised driver behind is a finding.
class FuzzTarget {
public:
    FuzzTarget(const FuzzTarget&) = delete;
    FuzzTarget& operator=(const FuzzTarget&) = delete;
    virtual ~FuzzTarget();

    // Returns the paths of the files, separated by commas.
    std::string writeSeeds();
    // Runs an input from the same state as every other, so that a finding needs no second one.
    void runAlone(ByteSpan input);

protected:
    static constexpr const char* kSsid = "home";
    static constexpr const char* kBssid = "02:00:00:00:00:01";
    static constexpr const char* kOtherBssid = "02:00:00:00:00:02";

    // The library asks for the chipset once in a process to pick a profile's CQE element.
    explicit FuzzTarget(chipsetType_t chipset = CHIPSET_GENERIC);

    // Sound inputs, which reach as far into the library as any can.
    virtual std::vector<Bytes> seeds() = 0;
    virtual void run(ByteSpan input) = 0;

    // These take the device's own absolute paths.
    Bytes readFile(const std::string& devicePath) const;
    void writeFile(const std::string& devicePath, ByteSpan content) const;

    // Lets time pass, but less of it where the input has made a timer very fast.
    void runFor(std::chrono::nanoseconds duration);

    const std::filesystem::path root;
    const DeviceFiles device{root};
    standin::Host host;

private:
    size_t countRegistrations() const;
};

// Each program defines it.
std::unique_ptr<FuzzTarget> makeFuzzTarget();

// Ends the run with a finding unless `holds`.
void require(bool holds, const char* promise);

// `text` with `addition` after the first `landmark`.
Bytes withAddition(Bytes text, std::string_view landmark, std::string_view addition);

// Cuts a datagram into its netlink messages, each in a heap block of just its size. The last may be
// shorter than its header says, and one whose header makes no sense takes all that is left.
std::vector<Bytes> splitMessages(ByteSpan datagram);

inline nlmsghdr* headerOf(Bytes& message) {
    return reinterpret_cast<nlmsghdr*>(message.data());
}
