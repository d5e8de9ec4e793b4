#include "transport/TQEngine.h"

#include <netinet/tcp.h>

#include <algorithm>
#include <cinttypes>

#include "OrvSrm.h"
#include "base/BrelByteCounter.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"
#include "transport/TQSampling.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

// The first two polls set the throughput's baseline, so the count never comes back to them.
constexpr uint32_t kFirstPoll = 1;
constexpr uint32_t kSecondPoll = 2;
constexpr uint32_t kLastPollCounted = 100;
constexpr uint32_t kPollAfterLast = 4;

uint32_t countOf(const TqRecord& record, TqSample::OrvTqeSampleResultType result) {
    return record.samples.count(result);
}

float fraction(uint32_t part, uint32_t whole) {
    return whole == 0 ? 0 : static_cast<float>(part) / static_cast<float>(whole);
}

std::string describe(const SocketIdentifier& socket) {
    return socket.source.toString() + " -> " + socket.destination.toString();
}

}  // namespace

const char* const TQEngine::SOCKET_RESULT[] = {"INCONCLUSIVE", "BAD", "GOOD"};
const char* const TQEngine::SAMPLE_RESULT[] = {"INVALID", "BAD", "GOOD"};
const char* const TQEngine::TCP_STATES[] = {"INVALID STATE", "ESTABLISHED", "SYN_SENT",  "SYN_RECV",
                                            "FIN_WAIT1",     "FIN_WAIT2",   "TIME_WAIT", "CLOSE",
                                            "CLOSE_WAIT",    "LAST_ACK",    "LISTEN",    "CLOSING"};

TQEngine::TQEngine(VerdictCallback tqeUpdate, void* tqeUpdateContext,
                   ConnectTestFailedCallback connectTestFailed, void* connectTestFailedContext,
                   const HuxConfigParameters& params, BrelByteCounter& byteCounter)
    : mTqeUpdate(tqeUpdate),
      mTqeUpdateContext(tqeUpdateContext),
      mConnectTestFailed(connectTestFailed),
      mConnectTestFailedContext(connectTestFailedContext),
      mParams(params),
      mTqe(params.tqe()),
      mByteCounter(byteCounter),
      mVerbose(isVerboseLogging()) {}

TQEngine::~TQEngine() {
    if (mSampler) mSampler->Detach(this, true);
}

// This runs for every socket of every poll, so the steps that it calls are compiled into it.
[[gnu::flatten]] void TQEngine::onTqSockDataAvailable(const BrelVeshSockAddrUnion& source,
                                                      const BrelVeshSockAddrUnion& destination,
                                                      const tcp_info* info) {
    if (info) updateTqRecord(source, destination, info->tcpi_state, computeTqSample(info));
}

void TQEngine::onTqSockDone() {
    mSampleCount = mSampleCount == kLastPollCounted ? kPollAfterLast : mSampleCount + 1;
    computeWlanTput();
    computeTQE();
}

bool TQEngine::onBBDResultBad() {
    return mConnectTestFailed && mConnectTestFailed(mConnectTestFailedContext);
}

void TQEngine::purge() {
    mRecords.clear();
    mSampleCount = 0;
    mLastTime = {};
    mLastByteCount = 0;
    mAvgTputBps = 0;
    mBqeThreshBps = 0;
    if (mVerbose) HUX_LOGD("purged dbqe data");
}

void TQEngine::trim(uint32_t count) {
    mRecords.samplesChanged();
    for (auto& [socket, record] : mRecords) {
        const auto before = static_cast<unsigned>(record.samples.size());
        record.samples.dropOldest(count);
        if (mVerbose) {
            HUX_LOGD("trim: socket %s n %u before %ul after %ul", describe(socket).c_str(), count,
                     before, static_cast<unsigned>(record.samples.size()));
        }
    }
}

TqSample TQEngine::computeTqSample(const tcp_info* info) const {
    if (!info) {
        HUX_LOGW("unexpected NULL t_info");
        return {};
    }
    // The kernel's times are ages. A peer that still acknowledges long after its last data is
    // alive, and the data is stuck on the way.
    TqSample sample;
    uint32_t gapMillis = 0;
    if (info->tcpi_state == TCP_ESTABLISHED &&
        info->tcpi_last_data_recv <= mTqe.SOCK_ACTIVE_THRESH &&
        info->tcpi_last_data_sent > mTqe.SOCK_ACTIVE_THRESH) {
        gapMillis = info->tcpi_last_data_recv -
                    std::min(info->tcpi_last_data_recv, info->tcpi_last_ack_recv);
        sample.result = gapMillis <= mTqe.DGIMThresh ? TqSample::GOOD : TqSample::BAD;
    }
    if (mVerbose) logSample(*info, sample, gapMillis);
    return sample;
}

void TQEngine::logSample(const tcp_info& info, TqSample sample, uint32_t gapMillis) const {
    HUX_LOGD(
        "computeTqSample: %s state [%d]%s ldr_ms %u lds_ms %u sockActiveThresh_ms %u lar_ms %u "
        "dlGapMetric_ms %u dlGapThresh_ms %u",
        SAMPLE_RESULT[sample.result], info.tcpi_state,
        nameIn(TCP_STATES, info.tcpi_state, TCP_STATES[0]), info.tcpi_last_data_recv,
        info.tcpi_last_data_sent, mTqe.SOCK_ACTIVE_THRESH, info.tcpi_last_ack_recv, gapMillis,
        mTqe.DGIMThresh);
}

void TQEngine::updateTqRecord(const BrelVeshSockAddrUnion& source,
                              const BrelVeshSockAddrUnion& destination, uint8_t state,
                              TqSample sample) {
    // Most sockets come in the order of the last poll, and their records are found without an
    // identifier.
    TqRecordTable::Entry* found = mRecords.findExpected(source, destination);
    if (!found) found = lookUpRecord(source, destination, sample);
    if (!found) return;

    TqRecord& record = found->second;
    if (state != TCP_ESTABLISHED || !addTqSample(record, sample)) {
        dropRecord(*found, state);
        return;
    }
    record.result = computeTqRecord(record);
    mRecords.markPolled(*found);
    if (mVerbose) logUpdate(*found);
}

TqRecordTable::Entry* TQEngine::lookUpRecord(const BrelVeshSockAddrUnion& source,
                                             const BrelVeshSockAddrUnion& destination,
                                             TqSample sample) {
    const SocketIdentifier socket(source, destination);
    // A sample that tells nothing starts no record.
    return sample.result == TqSample::INVALID ? mRecords.find(socket) : &mRecords.findOrAdd(socket);
}

void TQEngine::dropRecord(TqRecordTable::Entry& entry, uint8_t state) {
    const std::string ignored = mVerbose ? describe(entry.first) : std::string();
    mRecords.erase(entry);
    if (mVerbose) {
        HUX_LOGD(
            "updatedTqRecord: ignoring socket %s, state:%d because either all samples are invalid "
            "or state is not established",
            ignored.c_str(), state);
    }
}

void TQEngine::logUpdate(const TqRecordTable::Entry& entry) const {
    HUX_LOGD("updateTqRecord socket %s, result: %s", describe(entry.first).c_str(),
             SOCKET_RESULT[entry.second.result]);
}

bool TQEngine::addTqSample(TqRecord& record, TqSample sample) const {
    TqSampleWindow& samples = record.samples;
    const size_t window =
        std::max<size_t>(std::chrono::seconds(mTqe.TQETimeWindow) / TQSampling::kPeriod, 1);
    samples.pushWithin(sample, window);
    if (mVerbose) logSamples(samples, sample, window);

    if (sample.result != TqSample::INVALID || countOf(record, TqSample::INVALID) < window) {
        return true;
    }
    if (mVerbose) HUX_LOGD("addTqSample: record contains all invalid sample");
    return false;
}

void TQEngine::logSamples(const TqSampleWindow& samples, TqSample added, size_t window) const {
    HUX_LOGD("addTqSample: %s, cur size trv %zu N %zu mc_ttw %u",
             nameIn(SAMPLE_RESULT, added.result), samples.size(), window, mTqe.TQETimeWindow);
    for (size_t index = 0; index < samples.size(); ++index) {
        HUX_LOGD("TqRecord sample %zu: %s", index + 1,
                 nameIn(SAMPLE_RESULT, samples[index].result));
    }
}

TqRecord::Result TQEngine::computeTqRecord(const TqRecord& record) const {
    const uint32_t bad = countOf(record, TqSample::BAD);
    const uint32_t valid = total(record);
    const float badFraction = fraction(bad, valid);
    TqRecord::Result result = TqRecord::INCONCLUSIVE;
    if (valid > 0 && valid >= mTqe.TQE_COUNT_THRESH) {
        result = badFraction > mTqe.TQ_THRESH ? TqRecord::BAD : TqRecord::GOOD;
    }
    if (mVerbose) logRecord(result, bad, valid, badFraction);
    return result;
}

void TQEngine::logRecord(TqRecord::Result result, uint32_t bad, uint32_t valid,
                         float badFraction) const {
    HUX_LOGD(
        "computeTqRecord: %s nBadSamples %d nGoodSamples %d nValidSamples %d countThresh %u "
        "badSampleFrac %f badSampleFracThresh %f",
        SOCKET_RESULT[result], bad, valid - bad, valid, mTqe.TQE_COUNT_THRESH, badFraction,
        mTqe.TQ_THRESH);
}

void TQEngine::computeWlanTput() {
    if (!activeModulesConfiguration()) {
        HUX_LOGE("compute tput: modules config is null");
        return;
    }
    const OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGE("srm cannot be NULL");
        return;
    }
    const _Wlan wlan = srm->getWlanInfo();
    updateThreshold(fieldText(wlan.ssid), srm->getWwanInfo().subtype);
    measureThroughput(fieldText(wlan.v4IfName));
}

void TQEngine::updateThreshold(const std::string& ssid, orv_rat_subtype subtype) {
    const auto logThreshold = [&] {
        if (!mVerbose) return;
        HUX_LOGD("bqeThresh %u for ssid %s subrat %d", mBqeThreshBps, ssid.c_str(), subtype);
    };
    if (mParams.getBqeThreshold(ssid.c_str(), subtype, mBqeThreshBps)) {
        logThreshold();
    } else {
        HUX_LOGW("failed to get bqeThreshold for ssid %s subrat %d, setting it to 0", ssid.c_str(),
                 subtype);
        mBqeThreshBps = 0;
    }
    mBqeThreshBps = std::min(mBqeThreshBps, mTqe.DBDTputThresh);
    logThreshold();
}

void TQEngine::measureThroughput(const std::string& ifName) {
    const auto now = readClock(CLOCK_BOOTTIME);
    if (!now) {
        HUX_LOGE("gettime failed: %s", errnoText().c_str());
        return;
    }
    const int64_t elapsedMillis = timediff_ms(*now, mLastTime);
    // A rate over no time would spoil the average for good.
    if (elapsedMillis == 0) return;
    mLastTime = *now;

    uint32_t byteCount = 0;
    if (mByteCounter.getByteCount(&byteCount, ifName.c_str()) != ORV_RET_OK) {
        HUX_LOGE("Failed to get byte count");
        return;
    }
    const uint32_t previousCount = std::exchange(mLastByteCount, byteCount);
    const double received = byteCount - previousCount;  // wraps with the counter
    const double rawBps =
        received * kBitsPerByte / (static_cast<double>(elapsedMillis) / kMillisPerSecond);
    mAvgTputBps = averageWith(rawBps);
    if (mVerbose) {
        HUX_LOGD(
            "computeWlanTput: sampleCount %u avgTput_bps %.0f rawTput_bps %.0f byteCount %u "
            "prevByteCount %u timeDelta_ms %" PRId64 " alpha %.3f",
            mSampleCount, mAvgTputBps, rawBps, byteCount, previousCount, elapsedMillis,
            mTqe.alphaTQE);
    }
}

double TQEngine::averageWith(double rawBps) const {
    // The first poll has nothing to measure from, and must not fail for that.
    if (mSampleCount == kFirstPoll) return mBqeThreshBps + 1.0;
    if (mSampleCount == kSecondPoll) return rawBps;
    return mAvgTputBps * mTqe.alphaTQE + rawBps * (1.0 - mTqe.alphaTQE);
}

void TQEngine::computeTQE() {
    const Tally tally = closePoll();
    const uint32_t judged = tally.badSockets + tally.goodSockets;
    const float badRatio = fraction(tally.badSockets, judged);
    const bool fail = tally.validSamples >= mTqe.TQE_OVERALL_COUNT_THRESH &&
                      badRatio > mTqe.RatioThresh && mAvgTputBps < mBqeThreshBps;
    if (mVerbose) {
        HUX_LOGD(
            "computeTQE: dbdResult %s nBadSock %d nGoodSock %d nValidSock %d nTotalValidSamples %d "
            "overallCountThresh %d badSocketRatio %.3f ratioThresh %.3f avgTput_bps %.0f "
            "bqeThresh_bps %u",
            fail ? "FAIL" : "PASS", tally.badSockets, tally.goodSockets, judged, tally.validSamples,
            mTqe.TQE_OVERALL_COUNT_THRESH, badRatio, mTqe.RatioThresh, mAvgTputBps, mBqeThreshBps);
    }
    // Last, since the client may destroy this engine.
    if (mTqeUpdate) mTqeUpdate(!fail, mTqeUpdateContext);
}

TQEngine::Tally TQEngine::closePoll() {
    // When every record came again, the table has counted the whole poll as it went. Only verbose
    // lines still need a look at each record.
    if (const Tally* counted = mRecords.tallyOfCompletePoll(); counted && !mVerbose) {
        const Tally tally = *counted;
        mRecords.endPoll();
        return tally;
    }
    Tally tally;
    for (auto position = mRecords.begin(); position != mRecords.end();) {
        auto& [socket, record] = *position;
        const bool polled = mRecords.isPolled(record);
        if (mVerbose) {
            HUX_LOGD("computeTQE: TQ record %s res %s polled %s v %zu", describe(socket).c_str(),
                     SOCKET_RESULT[record.result], boolText(polled), record.samples.size());
        }
        if (!polled) {
            position = mRecords.erase(position);
            continue;
        }
        if (record.result != TqRecord::INCONCLUSIVE) {
            ++(record.result == TqRecord::BAD ? tally.badSockets : tally.goodSockets);
            tally.validSamples += total(record);
        }
        ++position;
    }
    mRecords.endPoll();
    return tally;
}

uint32_t TQEngine::total(const TqRecord& record) {
    return record.samples.size() - countOf(record, TqSample::INVALID);
}

int64_t TQEngine::timediff_ms(const timespec& a, const timespec& b) {
    return millisBetween(b, a);
}
