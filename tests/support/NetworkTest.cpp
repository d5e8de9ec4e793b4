/*
 * Builds the phone network for an isolated process; otherwise fails if CI is "true", else skips.
 */
#include "support/NetworkTest.h"

void NetworkTest::SetUp() {
    if (!isIsolated()) {
        const char* why = "this machine does not allow private user and network namespaces";
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true") FAIL() << why;
        GTEST_SKIP() << why;
    }
    buildNetwork();
}
