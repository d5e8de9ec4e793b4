#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "OrvTypes.h"
#include "base/BrelVeshSockAddrUnion.h"
#include "base/Export.h"
#include "transport/TqRecordTable.h"

class BrelByteCounter;
class HuxConfigParameters;
class TQSampling;
struct BrelTqeConfigType;
struct tcp_info;

// One client's judge of transport quality. The transport fails when enough downloads are stalled
// and the Wi-Fi as a whole is slow too. A detector owns it and attaches it to the TQSampling;
// either of the two may be destroyed first.
class HUX_EXPORT TQEngine {
public:
    // Called after every poll that found a Wi-Fi socket.
    using VerdictCallback = void (*)(bool pass, void* context);
    // Returns whether the client has declared a failure, so that traffic will move to cellular.
    using ConnectTestFailedCallback = bool (*)(void* context);

    static const char* const SOCKET_RESULT[3];
    static const char* const SAMPLE_RESULT[3];
    static const char* const TCP_STATES[12];

    // `params` and `byteCounter` must outlive the engine.
    TQEngine(VerdictCallback tqeUpdate, void* tqeUpdateContext,
             ConnectTestFailedCallback connectTestFailed, void* connectTestFailedContext,
             const HuxConfigParameters& params, BrelByteCounter& byteCounter);
    TQEngine(const TQEngine&) = delete;
    TQEngine& operator=(const TQEngine&) = delete;
    ~TQEngine();

    // Whether the sampler feeds it.
    bool isEnabled() const { return mEnabled; }
    bool isBbdDisabled() const { return mBbdDisabled; }
    void setBbdDisabled(bool disabled) { mBbdDisabled = disabled; }

    // A poll is any number of sockets and then its end, which gives the verdict.
    void onTqSockDataAvailable(const BrelVeshSockAddrUnion& source,
                               const BrelVeshSockAddrUnion& destination, const tcp_info* info);
    void onTqSockDone();
    bool onBBDResultBad();

    // Forgets all sockets and the throughput.
    void purge();
    // Drops the `count` oldest samples of every socket.
    void trim(uint32_t count);

    TqSample computeTqSample(const tcp_info* info) const;
    void updateTqRecord(const BrelVeshSockAddrUnion& source,
                        const BrelVeshSockAddrUnion& destination, uint8_t state, TqSample sample);
    // Returns false once a full window holds no valid sample.
    bool addTqSample(TqRecord& record, TqSample sample) const;
    TqRecord::Result computeTqRecord(const TqRecord& record) const;
    void computeWlanTput();
    void computeTQE();

    // How many of the samples are valid.
    static uint32_t total(const TqRecord& record);
    // Whole milliseconds from `b` to `a`; 0 unless `a` is later.
    static int64_t timediff_ms(const timespec& a, const timespec& b);

private:
    friend class TQSampling;

    using Tally = TqRecordTable::Tally;

    void updateThreshold(const std::string& ssid, orv_rat_subtype subtype);
    void measureThroughput(const std::string& ifName);
    double averageWith(double rawBps) const;
    // Counts the sockets of this poll and forgets those that have gone.
    Tally closePoll();

    // The steps of a socket's update that most polls never take: finding a record that is not
    // where the last poll had it, dropping one, and the verbose lines. The update is compiled into
    // onTqSockDataAvailable, and these stay out of it.
    [[gnu::cold, gnu::noinline]] TqRecordTable::Entry* lookUpRecord(
        const BrelVeshSockAddrUnion& source, const BrelVeshSockAddrUnion& destination,
        TqSample sample);
    [[gnu::cold, gnu::noinline]] void dropRecord(TqRecordTable::Entry& entry, uint8_t state);
    [[gnu::cold, gnu::noinline]] void logSample(const tcp_info& info, TqSample sample,
                                                uint32_t gapMillis) const;
    [[gnu::cold, gnu::noinline]] void logSamples(const TqSampleWindow& samples, TqSample added,
                                                 size_t window) const;
    [[gnu::cold, gnu::noinline]] void logRecord(TqRecord::Result result, uint32_t bad,
                                                uint32_t valid, float badFraction) const;
    [[gnu::cold, gnu::noinline]] void logUpdate(const TqRecordTable::Entry& entry) const;

    const VerdictCallback mTqeUpdate;
    void* const mTqeUpdateContext;
    const ConnectTestFailedCallback mConnectTestFailed;
    void* const mConnectTestFailedContext;
    const HuxConfigParameters& mParams;
    const BrelTqeConfigType& mTqe;
    BrelByteCounter& mByteCounter;
    const bool mVerbose;

    TQSampling* mSampler = nullptr;  // while attached
    bool mEnabled = true;
    bool mBbdDisabled = false;

    // Looked up once for every socket of every poll.
    TqRecordTable mRecords;
    uint32_t mSampleCount = 0;  // polls
    timespec mLastTime{};
    uint32_t mLastByteCount = 0;
    double mAvgTputBps = 0;
    uint32_t mBqeThreshBps = 0;
};
