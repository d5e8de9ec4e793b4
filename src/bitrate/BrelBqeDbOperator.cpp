/*
 * Gives operations a single way into the store: check that it is open, execute, log, and return
 * the outcome.
 */
#include "bitrate/BrelBqeDbOperator.h"

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

}  // namespace

bool BrelBqeDbOperator::operate(const BrelBqeDbOperation& operation) {
    if (!mDb.isOpen()) {
        HUX_LOGW("DB is not open, could not perform operation:[%s]",
                 operation.description().c_str());
        return false;
    }
    if (!operation.execute(mDb)) {
        HUX_LOGD("Failed to perform DB operation:[%s]", operation.description().c_str());
        return false;
    }
    // Described only after execution, so that a get operation logs the value it read.
    HUX_LOGD("Successfully performed DB operation:[%s]", operation.description().c_str());
    return true;
}
