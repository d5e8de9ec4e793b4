#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

#include "OrvTypes.h"
#include "base/DescriptorWatch.h"
#include "base/ScopedTimer.h"
#include "base/UniqueFd.h"

// What the connect test's thread adds to the eventfd.
enum class ConnectOutcome : uint64_t { kNone, kConnected, kNoWifiNetwork, kUnreachable };

// The host thread's side of the sampler's connect test: one test at a time, not too often and not
// for too long. The thread is never waited for, and shares nothing with this but an eventfd.
class ConnectTestRun {
public:
    // One of the two callbacks comes with `context` when a test is over, and must call finish.
    struct Listener {
        OrvCom::Handler onOutcome;
        OrvTimer::Callback onTimeout;
        void* context;
    };

    ConnectTestRun(OrvTimer& timer, OrvCom& com, const Listener& listener, bool verbose);

    BrelVeshRetCodeType_e start(int replyFd);
    // Ends the test. Returns the descriptor that awaits its reply, unless no test was running.
    std::optional<int> finish();
    void forgetLastStart() { mLastStart = {}; }

    // Empties the eventfd, and returns whether what it held is a pass.
    static bool readOutcome(int eventFd);

private:
    // Why no test can start now, if there is a reason.
    std::optional<BrelVeshRetCodeType_e> refusal() const;
    void startTimeout();
    bool startThread();

    OrvCom& mCom;
    const Listener mListener;
    const bool mVerbose;
    timespec mLastStart{};
    std::chrono::seconds mTimeout{8};  // until a policy names one
    std::optional<int> mReplyFd;       // while a test runs
    ScopedTimer mTimer;
    UniqueFd mEventFd;
    DescriptorWatch mWatch;
};
