#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "StandInHost.h"

using namespace std::chrono_literals;

// A host on virtual time, with a private directory for the device's "/" and the library's log kept.
// It fails a test that leaves a timer, a descriptor handler, an event registration or an
// initialised driver behind, and prints the end of the log when a test has failed.
class HostTest : public testing::Test {
protected:
    static constexpr const char* kSsid = "home";
    static constexpr const char* kBssid = "02:00:00:00:00:01";
    static constexpr const char* kOtherBssid = "02:00:00:00:00:02";

    HostTest();
    ~HostTest() override;

    void runFor(std::chrono::nanoseconds duration) { host.loop.runFor(duration); }

    // These take the device's own absolute paths.
    std::filesystem::path pathOf(const std::string& devicePath) const;
    void writeFile(const std::string& devicePath, const std::string& content) const;
    std::string readFile(const std::string& devicePath) const;
    // Runs SQL on a database, which is created if need be. Each row comes back as "a|b|c".
    std::vector<std::string> sql(const std::string& devicePath,
                                 const std::string& statements) const;

    // The payloads of one kind that the library has sent, in order.
    template <typename Payload>
    std::vector<Payload> sent() const {
        std::vector<Payload> payloads;
        for (const standin::Message& message : host.reports.messages) {
            if (message.id == Payload::kId) payloads.push_back(message.as<Payload>());
        }
        return payloads;
    }
    std::vector<MessageId> sentIds() const;

    // How many log lines contain `text`.
    size_t logged(std::string_view text) const;
    // The log lines that contain any of `texts`, in the order written.
    std::vector<std::string> loggedLines(std::initializer_list<std::string_view> texts) const;
    void clearLog();

    static size_t openDescriptorCount();

    standin::Host host;

private:
    void printEndOfLog() const;

    std::filesystem::path mRoot;
    mutable std::mutex mLogMutex;
    std::vector<std::string> mLog;
};
