#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/NetworkTest.h"
#include "support/TestRunner.h"

namespace {

// Runs the test as root of private user, network and mount namespaces. Where those are not allowed
// it runs as it is, and its fixture says so.
int runInNamespaces(const char* program, const std::string& name) {
    if (NetworkTest::isIsolated() || std::system("unshare -Urnm true 2>/dev/null") != 0) {
        return runTest(name);
    }
    setenv(NetworkTest::kIsolatedVariable, "1", 1);
    execlp("unshare", "unshare", "-Urnm", program, ("--gtest_filter=" + name).c_str(), nullptr);
    std::perror("unshare");
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    return runEachTestAlone(
        argc, argv, [&](const std::string& name) { return runInNamespaces(argv[0], name); });
}
