#include "policy/AndsfParameters.h"

#include <cmath>

#include "base/Log.h"
#include "base/Text.h"
#include "policy/AndsfDatabase.h"
#include "policy/OrvAndsfPolicy.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

constexpr std::string_view kTrue = "true";

// The context of every row handler here. Each of them passes over a NULL value.
struct Pull {
    BrelAndsfParams& params;
    int countedRows = 0;
};

BrelAndsfParams& paramsOf(void* pull) {
    return static_cast<Pull*>(pull)->params;
}

bool getFloatElementValue(const char* text, float& value) {
    if (!text || !*text) {
        HUX_LOGE("Floating value is invalid");
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const float number = std::strtof(text, &end);
    if (number == HUGE_VALF) {
        HUX_LOGE("Floating value has caused overflow. errno:%d %s ... dumping node", errno,
                 errnoText().c_str());
        return false;
    }
    if (end == text || std::isnan(number) || (number == 0 && errno != 0)) {
        HUX_LOGE("Can not convert floating value, errno:%d %s", errno, errnoText().c_str());
        return false;
    }
    value = number;
    return true;
}

int getHuxCallback(void* pull, int /*columns*/, char** values, char** /*names*/) {
    BrelAndsfParams& params = paramsOf(pull);
    // Any beginning of the word will do.
    if (values[0]) params.BQE_Disabled = kTrue.starts_with(values[0]);
    if (values[1]) params.ICD_Disabled = kTrue.starts_with(values[1]);
    if (values[2]) params.MaxAuthTime = std::atoi(values[2]);
    if (values[3]) params.IcdBanRetest = std::atoi(values[3]);
    return 0;
}

// Channel thresholds come from the clients' profiles, so these rows set nothing.
int getCqeBrelParamsCallback(void* /*pull*/, int columns, char** /*values*/, char** /*names*/) {
    HUX_LOGT("getCqeBrelParamsCallback, argc %d", columns);
    return 0;
}

template <auto kField>
void setFlag(BrelTqeConfigType& tqe, const char* /*name*/, const char* value) {
    tqe.*kField = value == kTrue;
}

template <auto kField>
void setNumber(BrelTqeConfigType& tqe, const char* name, const char* value) {
    tqe.*kField = std::atoi(value);
    HUX_LOGT("getTqeBrelParamsCallback, %s %d", name, tqe.*kField);
}

void setRatio(BrelTqeConfigType& tqe, const char* /*name*/, const char* value) {
    if (getFloatElementValue(value, tqe.RatioThresh)) {
        HUX_LOGT("getTqeBrelParamsCallback, RatioThresh %f", tqe.RatioThresh);
    } else {
        HUX_LOGE("getTqeBrelParamsCallback, RatioThresh is invalid");
    }
}

constexpr struct {
    std::string_view name;
    void (*set)(BrelTqeConfigType& tqe, const char* name, const char* value);
} kTqeParameters[] = {
    {"BBD_Disabled", setFlag<&BrelTqeConfigType::BBD_Disabled>},
    {"DBD_Disabled", setFlag<&BrelTqeConfigType::DBD_Disabled>},
    {"DGIMThresh", setNumber<&BrelTqeConfigType::DGIMThresh>},
    {"DBDTputThresh", setNumber<&BrelTqeConfigType::DBDTputThresh>},
    {"TQETimeWindow", setNumber<&BrelTqeConfigType::TQETimeWindow>},
    {"RatioThresh", setRatio},
};

int getTqeBrelParamsCallback(void* pull, int columns, char** values, char** /*names*/) {
    HUX_LOGT("getTqeBrelParamsCallback, argc %d", columns);
    ++static_cast<Pull*>(pull)->countedRows;
    if (columns < 2 || !values[0] || !values[1]) return 0;
    for (const auto& parameter : kTqeParameters) {
        if (parameter.name == values[0]) parameter.set(paramsOf(pull).TQECfg, values[0], values[1]);
    }
    return 0;
}

int getAuthAppsCallback(void* pull, int /*columns*/, char** values, char** /*names*/) {
    if (values[0]) paramsOf(pull).AuthApps.emplace_back(values[0]);
    return 0;
}

int getIcdApIdsCallback(void* pull, int /*columns*/, char** values, char** /*names*/) {
    if (values[0]) paramsOf(pull).IcdApIds.emplace(values[0], true);
    return 0;
}

int getIcdConfigCallback(void* pull, int /*columns*/, char** values, char** /*names*/) {
    if (values[0]) paramsOf(pull).IcdConfigType = values[0];
    return 0;
}

// A table with rows for single access points and rows for all the others. The rows come in
// descending order, so that the lowest ID has the last word.
struct ThresholdTable {
    const char* estimator;
    const char* selectOwnRows;
    const char* selectDefaultRows;
    AndsfDatabase::RowHandler handler;
    const char* outcomeLabel = nullptr;  // of the line that tells how many rows were counted
};

constexpr ThresholdTable kThresholdTables[] = {
    {"CQE", "SELECT * FROM CQE_Thresholds WHERE APID = ?1 ORDER BY ID DESC",
     "SELECT * FROM CQE_Thresholds WHERE APID IS NULL ORDER BY ID DESC", getCqeBrelParamsCallback},
    {"TQE", "SELECT * FROM TQE_Thresholds WHERE APID = ?1 ORDER BY ID DESC",
     "SELECT * FROM TQE_Thresholds WHERE APID IS NULL ORDER BY ID DESC", getTqeBrelParamsCallback,
     "passedTqeThreshold"},
};

bool readThresholds(AndsfDatabase& database, const ThresholdTable& table, const std::string& apid,
                    BrelAndsfParams& params) {
    HUX_LOGT("Getting %s Params from ANDSF", table.estimator);
    Pull pull{params};
    if (apid.empty()) HUX_LOGT("Current apid is empty");
    const bool passed = apid.empty()
                            ? database.query(table.selectDefaultRows, table.handler, &pull)
                            : database.query(table.selectOwnRows, table.handler, &pull, apid);
    if (passed && !apid.empty() && pull.countedRows == 0) {
        HUX_LOGT("No records for apid %s, trying default...", apid.c_str());
        return database.query(table.selectDefaultRows, table.handler, &pull);
    }
    if (table.outcomeLabel) {
        HUX_LOGT("%s %d _NumRows %d", table.outcomeLabel, passed, pull.countedRows);
    }
    return passed;
}

}  // namespace

bool readAndsfParams(AndsfDatabase& database, const std::string& apid, BrelAndsfParams& params) {
    const AndsfDatabase::ReadTransaction transaction(database);
    Pull pull{params};
    bool passed =
        database.query("SELECT BQE_Disabled, ICD_Disabled, MaxAuthTime, IcdBanRetest FROM hux",
                       getHuxCallback, &pull);
    for (const ThresholdTable& table : kThresholdTables) {
        passed &= readThresholds(database, table, apid, params);
    }
    passed &= database.query("SELECT * FROM auth_apps", getAuthAppsCallback, &pull);
    passed &= database.query("SELECT * FROM icd_apids", getIcdApIdsCallback, &pull);
    passed &= database.query("SELECT * FROM icd_config_set", getIcdConfigCallback, &pull);
    return passed;
}
