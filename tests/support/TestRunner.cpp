/*
 * Gives each selected googletest test its own process. The parent applies the filter itself, then
 * forks for one name at a time and waits for it, while the child narrows the filter to that name.
 */
#include "support/TestRunner.h"

#include <fnmatch.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace {

bool matchesAny(const std::string& name, const std::string& patterns) {
    std::istringstream stream(patterns);
    for (std::string pattern; std::getline(stream, pattern, ':');) {
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    }
    return false;
}

bool passesFilter(const std::string& name) {
    const std::string filter = GTEST_FLAG_GET(filter);
    const size_t dash = filter.find('-');
    // An empty list matches nothing, so a filter such as "-Slow*", with its dash at 0, has to
    // count as wanting everything.
    const bool wanted = dash == 0 || matchesAny(name, filter.substr(0, dash));
    return wanted && (dash == std::string::npos || !matchesAny(name, filter.substr(dash + 1)));
}

std::vector<std::string> selectedTests() {
    std::vector<std::string> names;
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int suiteIndex = 0; suiteIndex < all.total_test_suite_count(); ++suiteIndex) {
        const testing::TestSuite& suite = *all.GetTestSuite(suiteIndex);
        for (int index = 0; index < suite.total_test_count(); ++index) {
            const std::string name =
                std::string(suite.name()) + "." + suite.GetTestInfo(index)->name();
            if (passesFilter(name)) names.push_back(name);
        }
    }
    return names;
}

}  // namespace

int runEachTestAlone(int argc, char** argv, const std::function<int(const std::string&)>& runOne) {
    setenv("TZ", "UTC", 1);
    testing::InitGoogleMock(&argc, argv);
    const std::vector<std::string> names = selectedTests();
    if (GTEST_FLAG_GET(list_tests) || names.empty()) return RUN_ALL_TESTS();
    // A single name needs no fork. This also ends the recursion when a test has started this
    // program again with its own name as the filter.
    if (names.size() == 1) return runOne(names.front());

    size_t failed = 0;
    for (const std::string& name : names) {
        // Unflushed output would be copied into the child and printed twice.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) std::exit(runOne(name));
        // If fork or waitpid fails, the status stays -1 and the test counts as failed.
        int status = -1;
        waitpid(child, &status, 0);
        if (status == 0) continue;
        std::printf("FAILED: %s\n", name.c_str());
        ++failed;
    }
    std::printf("%zu passed, %zu failed\n", names.size() - failed, failed);
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

int runTest(const std::string& name) {
    GTEST_FLAG_SET(filter, name);
    return RUN_ALL_TESTS();
}
