#pragma once

#include <sqlite3.h>

#include "policy/OrvAndsfPolicy.h"
#include "policy/OrvPolicyConfig.h"
#include "support/DeviceFiles.h"
#include "support/HostTest.h"

// A device without any file yet, and the policy object as the factory holds it.
class PolicyTest : public HostTest {
protected:
    static constexpr const char* kAndsfPath = DeviceFiles::kAndsfPath;

    void start() { ASSERT_EQ(policy->initialize(&host.com), ORV_RET_OK); }
    static const BrelModulesConfigType& active() { return *activeModulesConfiguration(); }
    static OrvAndsfPolicy& store() { return *OrvAndsfPolicy::getInstance(); }

    // Lets the host serve the events of the files written so far.
    void settle() { runFor(1s); }

    // Another program writes to the ANDSF database for as long as the result lives.
    SqliteDatabase lockAndsf() const {
        sqlite3* writer = nullptr;
        sqlite3_open(pathOf(kAndsfPath).c_str(), &writer);
        EXPECT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        return SqliteDatabase(writer);
    }

    DeviceFiles device{pathOf("")};
    std::shared_ptr<OrvPolicyConfig> policy = OrvPolicyConfig::getSharedInstance();
};
