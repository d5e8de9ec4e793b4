#pragma once

#include "base/Export.h"
#include "bitrate/BrelBqeDbInterface.h"
#include "bitrate/BrelBqeDbOperations.h"

// Runs operations on a store, which must outlive it, and logs how each went. It belongs to
// BQSampling.
class HUX_EXPORT BrelBqeDbOperator {
public:
    explicit BrelBqeDbOperator(BrelBqeDbInterface& db) : mDb(db) {}

    // False, without running the operation, when the store is not open.
    bool operate(const BrelBqeDbOperation& operation);

private:
    BrelBqeDbInterface& mDb;
};
