/*
 * Sets the contract between the estimator's operations and whatever stores its data: results by
 * BSSID, plus the load control parameters. Each operation reports failure by returning false,
 * which BrelBqeDbOperator logs and passes on.
 */
#pragma once

#include <string>

#include "base/Export.h"
#include "bitrate/BrelBqeResult.h"

// What the bitrate estimator needs of a store. It is used through a BrelBqeDbOperator.
class HUX_EXPORT BrelBqeDbInterface {
public:
    virtual ~BrelBqeDbInterface() = default;

    virtual bool get_all_records(BrelBqeRecords& records) = 0;
    virtual bool delete_record(const std::string& bssid, const BrelBqeResult& result) = 0;
    virtual bool add_record(const std::string& bssid, const BrelBqeResult& result) = 0;
    // Removes all results of one access point, where delete_record removes a single one.
    virtual bool delete_BSSID(const std::string& bssid) = 0;

    virtual bool set_mbw(unsigned bps) = 0;
    virtual bool set_prob(unsigned percent) = 0;
    virtual bool set_quota(unsigned quota) = 0;
    virtual bool set_bqeCount(unsigned count) = 0;
    virtual bool set_resetTime(unsigned time) = 0;

    // The getters write through the pointer; callers use the value only after true.
    virtual bool get_mbw(unsigned* bps) = 0;
    virtual bool get_prob(unsigned* percent) = 0;
    virtual bool get_quota(unsigned* quota) = 0;
    virtual bool get_bqeCount(unsigned* count) = 0;
    virtual bool get_resetTime(unsigned* time) = 0;

    virtual bool isOpen() const = 0;
};
