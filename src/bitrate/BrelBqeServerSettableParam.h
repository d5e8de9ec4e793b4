#pragma once

#include <cstdint>

#include "base/Export.h"
#include "bitrate/BrelBqeDbOperator.h"

// A value that the ICD server may change, kept in the store by the two operations.
template <typename Value, typename GetOperation, typename SetOperation>
class HUX_EXPORT BrelBqeServerSettableParam {
public:
    virtual ~BrelBqeServerSettableParam() = default;

    virtual void init(BrelBqeDbOperator& dbOperator) {
        if (!dbOperator.operate(GetOperation(mValue))) mValue = Default();
    }

    // For when the store cannot be read.
    virtual const Value& Default() const = 0;

    Value get() const { return mValue; }

    void set(Value value, BrelBqeDbOperator& dbOperator) {
        mValue = value;
        dbOperator.operate(SetOperation(value));
    }

private:
    Value mValue{};
};

// The bandwidth, in bits per second, that a download is sized for.
class HUX_EXPORT BrelBqeMbw
    : public BrelBqeServerSettableParam<uint32_t, BrelBqeGetMbwOperation, BrelBqeSetMbwOperation> {
public:
    const uint32_t& Default() const override;
};

// The chance, in percent, of a download beyond the quota.
class HUX_EXPORT BrelBqeProb : public BrelBqeServerSettableParam<uint32_t, BrelBqeGetProbOperation,
                                                                 BrelBqeSetProbOperation> {
public:
    const uint32_t& Default() const override;
};

// Downloads in a virtual month.
class HUX_EXPORT BrelBqeQuota
    : public BrelBqeServerSettableParam<uint32_t, BrelBqeGetQuotaOperation,
                                        BrelBqeSetQuotaOperation> {
public:
    const uint32_t& Default() const override;
};
