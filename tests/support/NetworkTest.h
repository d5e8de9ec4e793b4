#pragma once

#include "support/HostTest.h"
#include "support/PhoneNetwork.h"

// A host with a PhoneNetwork, in namespaces made for this one test. The clock is still virtual
// until a test calls standin::useRealClock.
class NetworkTest : public virtual HostTest, public PhoneNetwork {
public:
    static constexpr const char* kIsolatedVariable = "HUX_TEST_ISOLATED";
    static bool isIsolated() { return std::getenv(kIsolatedVariable) != nullptr; }

protected:
    // Skips the test where namespaces are not allowed, or fails it under CI. A fixture that
    // overrides this returns early if `!isIsolated()`.
    void SetUp() override;
};
