/*
 * Turns an outcome's result and cause into log text, through tables whose order must follow that
 * of the enumerators.
 */
#include "channel/CQEngineOutcome.h"

#include "base/Text.h"

const char* const cqeResultString[] = {"CQE UNKNOWN", "CQE GOOD", "CQE BAD"};

const char* cqeReasonText(BaseCqeResultCauseCode_t reason) {
    static constexpr const char* kNames[] = {"Unknown", "CQ_CC_RSSI", "CQ_CC_MAC_METRICS",
                                             "CQ_CC_INCONCLUSIVE"};
    return nameIn(kNames, reason, kNames[CQ_CC_NONE]);
}
