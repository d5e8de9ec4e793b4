/*
 * Carries out each operation as calls on the store interface. Syncing trims the stored results
 * while loading them, the record operations pass their result through, and the parameter
 * operations share one table of getters and setters.
 */
#include "bitrate/BrelBqeDbOperations.h"

#include "base/Text.h"

namespace {

constexpr size_t kLongestDescription = 199;

using Db = BrelBqeDbInterface;

struct ParameterAccess {
    const char* name;
    // Pointers to virtual members, so a call through them reaches the override of the actual
    // store.
    bool (Db::*get)(unsigned*);
    bool (Db::*set)(unsigned);
};

// In the order of BqeParameter.
constexpr ParameterAccess kParameters[] = {
    {"MBW", &Db::get_mbw, &Db::set_mbw},
    {"PROB", &Db::get_prob, &Db::set_prob},
    {"QUOTA", &Db::get_quota, &Db::set_quota},
    {"BQE count", &Db::get_bqeCount, &Db::set_bqeCount},
    {"BQE reset time", &Db::get_resetTime, &Db::set_resetTime},
};

// The enumerator's value is the index: kQuota is 2 and picks the third row. Reordering either list
// alone would read and write the wrong parameter.
const ParameterAccess& accessTo(BqeParameter parameter) {
    return kParameters[static_cast<size_t>(parameter)];
}

}  // namespace

bool BrelBqeHistorySyncOperation::execute(BrelBqeDbInterface& db) const {
    BrelBqeRecords records;
    // Returns before mHistory is touched, so a failed read adds nothing to it.
    if (!db.get_all_records(records)) return false;
    for (auto& [bssid, results] : records) {
        // With 7 results and mPastSize 5, the two at the front are deleted and 5 stay. The entry
        // is popped whether or not the delete succeeds, so the loop ends either way.
        while (results.size() > mPastSize) {
            db.delete_record(bssid, results.front());
            results.pop_front();
        }
        mHistory.insert_or_assign(bssid, BrelBqerQueue(results));
    }
    return true;
}

std::string BrelBqeHistorySyncOperation::description() const {
    return "Sync operation";
}

std::string BqeRecordOperation::describe(const char* verb) const {
    return formatText("%s operation for bssid:[%s] and result:[%u][%lu]", verb, mBssid.c_str(),
                      mResult.first, mResult.second)
        .substr(0, kLongestDescription);
}

bool BrelBqeAddRecordOperation::execute(BrelBqeDbInterface& db) const {
    return db.add_record(mBssid, mResult);
}

std::string BrelBqeAddRecordOperation::description() const {
    return describe("Add");
}

bool BrelBqeDeleteRecordOperation::execute(BrelBqeDbInterface& db) const {
    return db.delete_record(mBssid, mResult);
}

std::string BrelBqeDeleteRecordOperation::description() const {
    return describe("Delete");
}

bool BrelBqeBssidDeleteOperation::execute(BrelBqeDbInterface& db) const {
    return db.delete_BSSID(mBssid);
}

std::string BrelBqeBssidDeleteOperation::description() const {
    return "DB operation to delete " + mBssid;
}

bool BqeGetOperation::execute(BrelBqeDbInterface& db) const {
    // Read into a local first, so that a failed getter can't disturb the caller's variable.
    unsigned value = 0;
    if (!(db.*accessTo(mParameter).get)(&value)) return false;
    mValue = value;
    return true;
}

std::string BqeGetOperation::description() const {
    // mValue refers to the caller's variable, so after a successful execute this shows the value
    // read, and before it the old one.
    return formatText("Getting %s to:[%u]", accessTo(mParameter).name, mValue);
}

bool BqeSetOperation::execute(BrelBqeDbInterface& db) const {
    return (db.*accessTo(mParameter).set)(mValue);
}

std::string BqeSetOperation::description() const {
    return formatText("Setting %s to:[%u]", accessTo(mParameter).name, mValue);
}
