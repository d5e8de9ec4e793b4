/*
 * Wraps each access to the store in a small object, so that BrelBqeDbOperator can check, run and
 * log them all alike. An operation carries its inputs from construction; execute does the work on
 * the store it is given, and description supplies the log text. Operations that read deliver
 * through references to the caller's variables. The aliases at the end give each parameter its own
 * pair of types.
 */
#pragma once

#include <string>

#include "base/Export.h"
#include "bitrate/BrelBqeDbInterface.h"
#include "bitrate/BrelBqerQueue.h"

// One piece of work for the bitrate estimator's store, made for a single call:
//
//     dbOperator.operate(BrelBqeSetQuotaOperation(10));
class HUX_EXPORT BrelBqeDbOperation {
public:
    virtual ~BrelBqeDbOperation() = default;

    // Const, so that a temporary can be passed to operate. Loaded data goes out through reference
    // members, which a const method may still write through.
    virtual bool execute(BrelBqeDbInterface& db) const = 0;
    // Called by the operator after execute, or instead of it when the store is closed.
    virtual std::string description() const = 0;
};

// Loads the last `pastSize` results of each access point, and deletes the older ones.
class HUX_EXPORT BrelBqeHistorySyncOperation : public BrelBqeDbOperation {
public:
    // `history` is filled by execute and must outlive the operation. Entries for access points
    // without stored results are left alone, so the caller clears it first if it wants an exact
    // copy.
    BrelBqeHistorySyncOperation(BrelBqerQueues& history, size_t pastSize)
        : mHistory(history), mPastSize(pastSize) {}

    bool execute(BrelBqeDbInterface& db) const override;
    std::string description() const override;

private:
    BrelBqerQueues& mHistory;
    size_t mPastSize;
};

// What adding and deleting one result share.
class HUX_EXPORT BqeRecordOperation : public BrelBqeDbOperation {
public:
    // Takes its own copies, so the operation doesn't depend on the caller's string or result
    // staying alive.
    BqeRecordOperation(std::string bssid, BrelBqeResult result)
        : mBssid(std::move(bssid)), mResult(std::move(result)) {}

protected:
    // `verb` opens the log text, which is cut to a fixed length.
    std::string describe(const char* verb) const;

    const std::string mBssid;
    const BrelBqeResult mResult;
};

// Fails when the store refuses the result, as the SQLite one does for a time it already holds.
class HUX_EXPORT BrelBqeAddRecordOperation : public BqeRecordOperation {
public:
    using BqeRecordOperation::BqeRecordOperation;

    bool execute(BrelBqeDbInterface& db) const override;
    std::string description() const override;
};

class HUX_EXPORT BrelBqeDeleteRecordOperation : public BqeRecordOperation {
public:
    using BqeRecordOperation::BqeRecordOperation;

    bool execute(BrelBqeDbInterface& db) const override;
    std::string description() const override;
};

// Deletes every result of an access point.
class HUX_EXPORT BrelBqeBssidDeleteOperation : public BrelBqeDbOperation {
public:
    // Owns the BSSID, which may come from a temporary such as the return value of evictLruBssid.
    explicit BrelBqeBssidDeleteOperation(std::string bssid) : mBssid(std::move(bssid)) {}

    bool execute(BrelBqeDbInterface& db) const override;
    std::string description() const override;

private:
    std::string mBssid;
};

// The stored parameters of load control.
enum class BqeParameter { kMbw, kProb, kQuota, kCount, kResetTime };

// Reads a parameter. On failure `value` stays as it was.
class HUX_EXPORT BqeGetOperation : public BrelBqeDbOperation {
public:
    // Binds to the caller's variable, which must live until execute and description are done.
    BqeGetOperation(BqeParameter parameter, unsigned& value)
        : mParameter(parameter), mValue(value) {}

    bool execute(BrelBqeDbInterface& db) const override;
    std::string description() const override;

private:
    BqeParameter mParameter;
    unsigned& mValue;
};

// Holds the value itself, so a literal will do, unlike in BqeGetOperation.
class HUX_EXPORT BqeSetOperation : public BrelBqeDbOperation {
public:
    BqeSetOperation(BqeParameter parameter, unsigned value)
        : mParameter(parameter), mValue(value) {}

    bool execute(BrelBqeDbInterface& db) const override;
    std::string description() const override;

private:
    BqeParameter mParameter;
    unsigned mValue;
};

// Fixes the parameter at compile time, so that callers name it by type and pass only the variable
// to fill.
template <BqeParameter kParameter>
struct BqeGet : BqeGetOperation {
    explicit BqeGet(unsigned& value) : BqeGetOperation(kParameter, value) {}
};

// The counterpart for writing: it adds no members and leaves all behaviour to BqeSetOperation.
template <BqeParameter kParameter>
struct BqeSet : BqeSetOperation {
    explicit BqeSet(unsigned value) : BqeSetOperation(kParameter, value) {}
};

using BrelBqeGetMbwOperation = BqeGet<BqeParameter::kMbw>;
using BrelBqeSetMbwOperation = BqeSet<BqeParameter::kMbw>;
using BrelBqeGetProbOperation = BqeGet<BqeParameter::kProb>;
using BrelBqeSetProbOperation = BqeSet<BqeParameter::kProb>;
using BrelBqeGetQuotaOperation = BqeGet<BqeParameter::kQuota>;
using BrelBqeSetQuotaOperation = BqeSet<BqeParameter::kQuota>;
using BrelBqeGetBqeCountOperation = BqeGet<BqeParameter::kCount>;
using BrelBqeSetBqeCountOperation = BqeSet<BqeParameter::kCount>;
using BrelBqeGetResetTimeOperation = BqeGet<BqeParameter::kResetTime>;
using BrelBqeSetResetTimeOperation = BqeSet<BqeParameter::kResetTime>;
