#pragma once

#include <cstdint>

#include "base/Export.h"

enum CQEngineResult : uint32_t { CQE_RESULT_UNKNOWN, CQE_RESULT_GOOD, CQE_RESULT_BAD };

// What decided an outcome.
enum BaseCqeResultCauseCode_t : uint32_t {
    CQ_CC_NONE,
    CQ_CC_RSSI,
    CQ_CC_MAC_METRICS,
    CQ_CC_INCONCLUSIVE,  // the signal lies between the drop and the add threshold
};

// An estimate of the channel. An engine whose configuration disables CQE reports the default value.
struct CQEngineOutcome {
    CQEngineResult result = CQE_RESULT_UNKNOWN;
    BaseCqeResultCauseCode_t reason = CQ_CC_NONE;

    bool operator==(const CQEngineOutcome&) const = default;
};
static_assert(sizeof(CQEngineOutcome) == 8);

// Both callbacks may attach, detach, reset or destroy any engine, and may stop the sampler.
using CQEResultCb_t = void (*)(const CQEngineOutcome& outcome, void* userData);
// A link's score runs from 0 to 100.
using LQEResultCb_t = void (*)(int score, void* userData);

// Indexed by CQEngineResult.
HUX_EXPORT extern const char* const cqeResultString[3];

// The enumerator's name, for log lines.
const char* cqeReasonText(BaseCqeResultCauseCode_t reason);
