#include <sched.h>

#include <cstdio>
#include <fstream>

#include "Comparison.h"
#include "Footprint.h"
#include "Phone.h"
#include "support/PhoneNetwork.h"

namespace {

void registerComparisons(const PhoneNetwork& network) {
    const struct {
        const char* name;
        double limit;
        int rounds;
        std::function<std::unique_ptr<Comparison>()> make;
    } rows[] = {
        {"byte-count", 1.3, 3000, compareByteCount},
        {"tcp-poll-100", 1.1, 4000, [&] { return compareTcpPoll(network, 100); }},
        {"tcp-poll-10000", 1.5, 400, [&] { return compareTcpPoll(network, 10'000); }},
        {"select", 4, 1000, [] { return compareSelect(0); }},
        {"select-rules", 12, 400, [] { return compareSelect(20); }},
        {"select-scale", 1.3, 40, compareSelectAtScale},
    };
    for (const auto& row : rows) {
        const auto run = [row](benchmark::State& state) {
            runSideBySide(state, *row.make(), row.limit);
        };
        benchmark::RegisterBenchmark(row.name, run)->Iterations(row.rounds);
    }
}

// In a new network namespace not even loopback has a route.
bool isNetworkUnused() {
    return std::ifstream("/proc/net/fib_trie").peek() == EOF;
}

// A namespace made after this has a socket table of its own. Otherwise a dump walks the machine's
// table, whose size follows the machine's memory, and steps over every socket in it: the far ends
// of the phone's connections, other programs', and those of namespaces that a run before this one
// left to the kernel to tear down. That pads the floor, by an amount that changes from run to run.
// Kernels before 6.1 lack the setting.
void giveNewNamespacesTheirOwnSocketTable() {
    constexpr int kBuckets = 16384;
    std::ofstream("/proc/sys/net/ipv4/tcp_child_ehash_entries") << kBuckets;
}

}  // namespace

int main(int argc, char** argv) try {
    benchmark::Initialize(&argc, argv);
    if (argc != 2 || !std::filesystem::is_directory(argv[1])) {
        std::fputs("usage: unshare -Urn huxbench [BENCHMARK_OPTION...] SCRATCH_DIR\n", stderr);
        return EXIT_FAILURE;
    }
    require(isNetworkUnused(), "the network namespace is a private one");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Phone::useScratchDirectory(argv[1]);
    reportFootprint();

    giveNewNamespacesTheirOwnSocketTable();
    require(unshare(CLONE_NEWNET) == 0, "the phone gets a network namespace of its own");
    giveNewNamespacesTheirOwnSocketTable();  // for the internet's
    PhoneNetwork network;
    network.buildNetwork();
    registerComparisons(network);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.printVerdict() ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
    std::fprintf(stderr, "huxbench: %s\n", error.what());
    return EXIT_FAILURE;
}
