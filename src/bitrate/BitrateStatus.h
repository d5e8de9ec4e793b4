#pragma once

#include <cstdint>
#include <string>

// What BQSampling's estimation waits for, and what it has found so far.
class BitrateStatus {
public:
    enum Flag : uint32_t {
        STARTED = 0x1,
        STARTED_PENDING = 0x2,
        FORCE_BQE = 0x4,
        CANCEL_PENDING = 0x8,
        WAITING_FOR_JRTT = 0x10,
        ACTIVE_BQE_PENDING = 0x20,
        WAITING_FOR_SSID = 0x40,
        WAITING_FOR_ICD_PARAMS = 0x80,
        PASSIVE_BQE_FAILED = 0x100,
        WAITING_FOR_CQE_OUTCOME = 0x200,
        ACTIVE_BQE_PASSED = 0x400,  // and its evaluation is put off for the channel's outcome
    };

    bool has(Flag flag) const { return (mFlags & flag) != 0; }
    void set(Flag flag) { mFlags |= flag; }
    void clear(Flag flag) { mFlags &= ~flag; }
    void clearAll() { mFlags = 0; }
    // Clears the flag, and returns whether it was set.
    bool take(Flag flag);

    // For log lines.
    std::string text() const;

private:
    uint32_t mFlags = WAITING_FOR_JRTT | ACTIVE_BQE_PENDING | WAITING_FOR_SSID |
                      WAITING_FOR_ICD_PARAMS | WAITING_FOR_CQE_OUTCOME;
};
