#include "policy/OrvAndsfPolicy.h"

#include <optional>

#include "OrvUtils.h"
#include "base/BrelUtils.h"
#include "base/Log.h"
#include "base/Text.h"
#include "policy/AndsfDatabase.h"
#include "policy/AndsfParameters.h"
#include "policy/AndsfRouting.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

constexpr const char* kDefaultLocation = "/data/vendor/connectivity/andsf.db";

// Never destroyed, so that it serves whatever else the process destroys on its way out.
OrvAndsfPolicy* instance = nullptr;
std::string dbLocation;

int getBqeThresholdIdCallback(void* ids, int /*columns*/, char** values, char** /*names*/) {
    if (values[0]) static_cast<std::list<int>*>(ids)->push_back(std::atoi(values[0]));
    return 0;
}

// The first row counts.
int getBqeThresholdCallback(void* threshold, int /*columns*/, char** values, char** /*names*/) {
    auto& bps = *static_cast<std::optional<unsigned>*>(threshold);
    if (values[0] && !bps) bps = std::atoi(values[0]);
    return 0;
}

// The last row counts.
int getTimeCallback(void* time, int /*columns*/, char** values, char** /*names*/) {
    if (values[0]) *static_cast<unsigned long*>(time) = std::strtoul(values[0], nullptr, 0);
    return 0;
}

// Empty after a failure.
template <typename... Values>
std::list<int> selectThresholdIds(AndsfDatabase& database, const char* sql,
                                  const Values&... values) {
    std::list<int> ids;
    if (!database.query(sql, getBqeThresholdIdCallback, &ids, values...)) ids.clear();
    return ids;
}

}  // namespace

bool BrelAndsfParams::initCQEParams() {
    if (isTarskFamily(OrvAndsfPolicy::getInstance()->chipsetClass())) {
        HUX_LOGT("Setting CQECfg Default parameters for CQE Tarsk/Sulvo");
        CQECfg.tarskConfigType = kDefaultTarskConfig;
    } else {
        HUX_LOGT("Setting CQECfg Default parameters for CQE Ostrel");
        CQECfg.ostrelConfigType = kDefaultOstrelConfig;
    }
    return true;
}

OrvAndsfPolicy* OrvAndsfPolicy::getInstance() {
    if (!instance) {
        instance = std::make_unique<OrvAndsfPolicy>().release();
        HUX_LOGD("OrvAndsfPolicy created instance.");
    } else if (!instance->mDatabase->isOpen()) {
        instance->openDb();
    }
    return instance;
}

OrvAndsfPolicy::OrvAndsfPolicy()
    : mChipsetClass(chipsetClassOf(OrvUtils::getWlanChipsetType())),
      mDatabase(std::make_unique<AndsfDatabase>()),
      mRouting(std::make_unique<AndsfRouting>(*mDatabase)) {
    HUX_LOGT("Starting constructor");
    openDb();
}

OrvAndsfPolicy::~OrvAndsfPolicy() {
    closeDb();
}

bool OrvAndsfPolicy::openDb() {
    if (!mDatabase->open(dbLocation.empty() ? kDefaultLocation : dbLocation)) return false;
    mRouting->checkIsrpPresence();
    return true;
}

void OrvAndsfPolicy::closeDb() {
    mDatabase->close();
}

void OrvAndsfPolicy::refreshDatabase() {
    if (instance) instance->openDb();
}

void OrvAndsfPolicy::setDbLocation(const std::string& path) {
    dbLocation = path;
}

bool OrvAndsfPolicy::getBrelAndsfParams(const std::string& apid, BrelAndsfParams* out) {
    HUX_LOGT("Getting Brel Params from ANDSF");
    if (!out) {
        HUX_LOGE("BrelAndsfParams is null");
        return false;
    }
    return mDatabase->requireOpen() && readAndsfParams(*mDatabase, apid, *out);
}

std::vector<orv_rat_type> OrvAndsfPolicy::getAccessType(in_addr srcAddr, unsigned short srcPort,
                                                        in_addr dstAddr, unsigned short dstPort,
                                                        const std::string& appName) {
    return mRouting->getAccessType(srcAddr, srcPort, dstAddr, dstPort, appName);
}

void OrvAndsfPolicy::initialize() {
    mRouting->clear();
}

bool OrvAndsfPolicy::getBqeThreshold(const char* apId, orv_rat_subtype subrat, unsigned& bps) {
    HUX_LOGT("Getting bqe threshold for apId:%s subrat:%d", textOr(apId, "null"), subrat);
    if (!mDatabase->requireOpen()) return false;
    if (apId) {
        auto ids = selectThresholdIds(*mDatabase, "SELECT Id FROM bqe_apids WHERE apId = ?1", apId);
        if (getBqeThreshold(ids, subrat, bps)) return true;
    }

    HUX_LOGI("No entry for apId: %s and subrat: %d combination Trying NULL apId",
             textOr(apId, "null"), subrat);
    auto ids = selectThresholdIds(*mDatabase, "SELECT Id FROM bqe_apids WHERE apId IS NULL");
    if (getBqeThreshold(ids, subrat, bps)) return true;
    HUX_LOGW("%s",
             ids.empty() ? "apId NULL query for Id failed..." : "bqe threshold query failed...");
    return false;
}

bool OrvAndsfPolicy::getBqeThreshold(std::list<int>& ids, orv_rat_subtype subrat, unsigned& bps) {
    if (!mDatabase->requireOpen()) return false;
    ids.sort();
    for (const int id : ids) {
        std::optional<unsigned> threshold;
        mDatabase->query("SELECT Threshold FROM bqe_thresholds where Id = ?1 AND SubRat_Type = ?2",
                         getBqeThresholdCallback, &threshold, id,
                         OrvUtils::getOrvRatSubTypeStr(subrat));
        if (!threshold) continue;
        bps = *threshold;
        return true;
    }
    return false;
}

unsigned long OrvAndsfPolicy::getPolicyLastModificationTime() {
    HUX_LOGT("Getting ANDSF-policy last modification time");
    unsigned long time = 0;
    if (!executeSqlCallback("SELECT Timestamp FROM andsf_data", getTimeCallback, &time)) {
        HUX_LOGE("Last policy modification time unknown");
        return 0;
    }
    HUX_LOGT("Last policy modification: %lu", time);
    return time;
}

bool OrvAndsfPolicy::executeSqlCallback(const char* sql, SqliteStatement::RowHandler handler,
                                        void* context) {
    if (!sql) {
        HUX_LOGW("sqlSmt is NULL");
        return false;
    }
    return mDatabase->requireOpen() && mDatabase->execute(sql, handler, context);
}

void OrvAndsfPolicy::dump() {
    if (!mDatabase->requireOpen()) return;
    BrelUtils::dumpDb(mDatabase->handle(), "andsf.db",
                      {"isrp", "flowbased", "ip_flows", "routing_criteria", "time_of_day",
                       "routing_rule", "hux", "bqe_apids", "bqe_thresholds", "cqe_thresholds",
                       "tqe_thresholds", "auth_apps", "icd_apids", "icd_config_set"});
}
