#include "policy/AndsfRouting.h"

#include <algorithm>

#include "OrvSrm.h"
#include "OrvUtils.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/Text.h"
#include "policy/AndsfDatabase.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

constexpr orv_rat_type kNoRule = ORV_RAT_OTHER;

// Values in the table routing_rule.
constexpr int kTechnology3gpp = 1;
constexpr int kTechnologyWlan = 3;
constexpr int kForbiddenPriority = 255;

constexpr int kTmBaseYear = 1900;

// ?1 roaming, ?2 PLMN.
constexpr const char* kSelectIsrpFlows =
    "SELECT flow_id FROM flowbased JOIN isrp ON flowbased.isrp_id = isrp.isrp_id"
    " WHERE (Roaming = ?1 OR (Roaming IS NULL AND NOT ?1))"
    " AND (?2 = '' OR PLMN = ?2 OR PLMN IS NULL)";

// ?1 address type, ?2 protocol, ?3 and ?4 the source, ?5 and ?6 the destination, ?7 application.
constexpr const char* kSelectIpFlows =
    "SELECT flow_id FROM ip_flows"
    " WHERE AddressType = ?1 AND (ProtocolType = ?2 OR ProtocolType IS NULL)"
    " AND (?3 = 0 OR StartSourceIPAddress IS NULL OR StartSourceIPAddress = ?3"
    " OR (StartSourceIPAddress <= ?3 AND EndSourceIPAddress >= ?3))"
    " AND (?4 = 0 OR StartSourcePortNumber IS NULL OR StartSourcePortNumber = ?4"
    " OR (StartSourcePortNumber <= ?4 AND EndSourcePortNumber >= ?4))"
    " AND (?5 = 0 OR StartDestIPAddress IS NULL OR StartDestIPAddress = ?5"
    " OR (StartDestIPAddress <= ?5 AND EndDestIPAddress >= ?5))"
    " AND (?6 = 0 OR StartDestPortNumber IS NULL OR StartDestPortNumber = ?6"
    " OR (StartDestPortNumber <= ?6 AND EndDestPortNumber >= ?6))"
    " AND (?7 = '' OR AppName IS NULL OR AppName = ?7)";

constexpr const char* kSelectFlowsWithoutIpFlow =
    "SELECT flow_id FROM flowbased WHERE flow_id NOT IN (SELECT flow_id FROM ip_flows)";

// ?1 date, ?2 time. A window that starts later than it stops spans midnight.
constexpr const char* kSelectCriteriaFlows =
    "SELECT flow_id FROM routing_criteria"
    " JOIN time_of_day ON routing_criteria.rc_id = time_of_day.rc_id"
    " WHERE (((TimeStart <= ?2 OR TimeStart IS NULL) AND (TimeStop >= ?2 OR TimeStop IS NULL))"
    " OR (TimeStart > TimeStop AND (TimeStart <= ?2 OR TimeStop >= ?2)))"
    " AND (DateStart <= ?1 OR DateStart IS NULL) AND (DateStop >= ?1 OR DateStop IS NULL)";

constexpr const char* kSelectFlowsWithoutCriteria =
    "SELECT flow_id FROM flowbased WHERE flow_id NOT IN (SELECT flow_id FROM routing_criteria)";

constexpr const char* kSelectRules = "SELECT flow_id, RulePriority FROM flowbased";

constexpr const char* kSelectAccesses =
    "SELECT AccessTechnology, AccessId, AccessNetworkPriority FROM routing_rule WHERE flow_id = ?1";

// As in YYYYMMDD and HHMMSS.
int joinDigitPairs(int high, int middle, int low) {
    constexpr int kPair = 100;
    return (high * kPair + middle) * kPair + low;
}

std::string idsText(const std::vector<int>& ids) {
    std::string text;
    for (const int id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
}

std::string ratsText(const AndsfRouting::Rats& rats) {
    std::string text;
    for (const orv_rat_type rat : rats) text.append(OrvUtils::getOrvRatStr(rat)).append(" ");
    return text;
}

// Both must be sorted.
std::vector<int> intersection(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> common;
    std::ranges::set_intersection(a, b, std::back_inserter(common));
    return common;
}

}  // namespace

struct AndsfRouting::RuleSearch {
    std::vector<int> validFlows;  // sorted
    Rule best;
};

struct AndsfRouting::AccessList {
    // What is left when the rule allows nothing in particular.
    Rats notForbidden() const {
        if (wlanForbidden && wwanForbidden) return {};
        if (wlanForbidden) return {ORV_RAT_WWAN};
        return {wwanForbidden ? ORV_RAT_WLAN : kNoRule};
    }

    std::string_view bssid;
    std::vector<AccessInfo> allowed;
    bool wlanForbidden = false;
    bool wwanForbidden = false;
};

void AndsfRouting::checkIsrpPresence() {
    HUX_LOGD("checking ISRPs presence..");
    std::vector<int> ids;
    const bool answered =
        mDatabase.collectIds("SELECT * FROM isrp ", ids) || mDatabase.lastQueryWasUnsupported();
    if (!answered) {
        mIsrps = Isrps::kUnreadable;
    } else if (ids.empty()) {
        mIsrps = Isrps::kAbsent;
    } else {
        HUX_LOGD("ISRPs present..");
        mIsrps = Isrps::kPresent;
    }
}

AndsfRouting::Rats AndsfRouting::getAccessType(in_addr srcAddr, uint16_t srcPort, in_addr dstAddr,
                                               uint16_t dstPort, const std::string& appName) {
    // A file that was locked while it was opened must not switch the policy off for good.
    if (mIsrps == Isrps::kUnreadable && mDatabase.isOpen()) checkIsrpPresence();
    if (mIsrps != Isrps::kPresent) {
        HUX_LOGD("No isrps available");
        return {kNoRule};
    }
    GetAccessTypeParams params{.source = {ntohl(srcAddr.s_addr), ntohs(srcPort)},
                               .destination = {ntohl(dstAddr.s_addr), ntohs(dstPort)},
                               .appName = appName};
    getCurrentDateTime(params.date, params.time);
    getResourceInfo(params.resources);
    return getAccessTypeHelper(params);
}

void AndsfRouting::clear() {
    mIsrpFlows.clear();
    mIpFlows.clear();
    mCriteriaFlows.clear();
}

void AndsfRouting::getCurrentDateTime(int& date, int& time) {
    const time_t now = epochSeconds();
    tm local{};
    if (!localtime_r(&now, &local)) {
        HUX_LOGE("localtime returned NULL");
        return;
    }
    date = joinDigitPairs(local.tm_year + kTmBaseYear, local.tm_mon + 1, local.tm_mday);
    time = joinDigitPairs(local.tm_hour, local.tm_min, local.tm_sec);
    HUX_LOGD("Date: %d, Time: %d", date, time);
}

bool AndsfRouting::getResourceInfo(ResourceInfo& info) {
    HUX_LOGD("Get Resource Info");
    const OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGE("SRM is NULL, can't pull resource info");
        return false;
    }
    if (_Wlan wlan; srm->getListResourceInfo(RESOURCE_QUERY, RESOURCE_WLAN, &wlan) == ORV_RET_OK) {
        info.bssid = fieldText(wlan.bssid);
    }
    if (_Wwan wwan; srm->getListResourceInfo(RESOURCE_QUERY, RESOURCE_WWAN, &wwan) == ORV_RET_OK) {
        info.roaming = wwan.roaming != 0;
    }
    HUX_LOGD("Resource Info: BSSID: %s PLMN: %s Roaming: %i", info.bssid.c_str(), info.plmn.c_str(),
             info.roaming);
    return true;
}

AndsfRouting::Rats AndsfRouting::getAccessTypeHelper(const GetAccessTypeParams& params) {
    clear();
    if (!mDatabase.requireOpen()) return {kNoRule};

    const AndsfDatabase::ReadTransaction transaction(mDatabase);
    getValidIsrps(params.resources.plmn, params.resources.roaming);
    getValidIpFlows(params);
    getValidRoutingCriteria(params.date, params.time);
    const bool anyLeft = !mIsrpFlows.empty() && !mIpFlows.empty() && !mCriteriaFlows.empty();
    const Rule rule = anyLeft ? getHighestPriorityFlow() : Rule{};

    Rats rats = {kNoRule};
    if (rule.flowId == Rule::kNoFlow) {
        HUX_LOGD("No matching routing rules available");
    } else {
        rats = getAllowedAccesses(rule.flowId, params.resources.bssid);
    }
    HUX_LOGI("operator prioritized interface selection list={%s}", ratsText(rats).c_str());
    return rats;
}

void AndsfRouting::getValidIsrps(const std::string& plmn, bool roaming) {
    HUX_LOGD("Getting Valid ISRPs");
    if (plmn.empty()) HUX_LOGD("Null PLMN, only roaming used to get ISRP");
    mDatabase.collectKeptIds(kSelectIsrpFlows, mIsrpFlows, roaming, plmn);
    HUX_LOGD("%zu valid flows from ISRPs = {%s}", mIsrpFlows.size(), idsText(mIsrpFlows).c_str());
}

void AndsfRouting::getValidIpFlows(const GetAccessTypeParams& params) {
    HUX_LOGD("Getting Valid IPFlows");
    // The table describes traffic towards the device, so its source is the socket's destination.
    mDatabase.collectIds(kSelectIpFlows, mIpFlows, params.addressType, params.protocol,
                         params.destination.address, params.destination.port, params.source.address,
                         params.source.port, params.appName);
    HUX_LOGD("%zu valid flows that are associated with a specific ip_flow = {%s}", mIpFlows.size(),
             idsText(mIpFlows).c_str());
    mDatabase.collectKeptIds(kSelectFlowsWithoutIpFlow, mIpFlows);
    HUX_LOGD("%zu valid flows including flows not associated with any ip_flow = {%s}",
             mIpFlows.size(), idsText(mIpFlows).c_str());
}

void AndsfRouting::getValidRoutingCriteria(int date, int time) {
    const auto logFlows = [this] {
        HUX_LOGD("%zu valid flows from RC = {%s}", mCriteriaFlows.size(),
                 idsText(mCriteriaFlows).c_str());
    };
    HUX_LOGD("Getting Valid Routing Criteria");
    mDatabase.collectKeptIds(kSelectCriteriaFlows, mCriteriaFlows, date, time);
    logFlows();
    mDatabase.collectKeptIds(kSelectFlowsWithoutCriteria, mCriteriaFlows);
    logFlows();
}

std::vector<int> AndsfRouting::intersectFlows() {
    for (auto* flows : {&mIsrpFlows, &mIpFlows, &mCriteriaFlows}) std::ranges::sort(*flows);
    HUX_LOGT("intersecting Ipflows = {%s} and RoutingCriteria = {%s}", idsText(mIpFlows).c_str(),
             idsText(mCriteriaFlows).c_str());
    const std::vector<int> matching = intersection(mIpFlows, mCriteriaFlows);
    HUX_LOGT("intersecting result from above = {%s} and ISRPs = {%s}", idsText(matching).c_str(),
             idsText(mIsrpFlows).c_str());
    std::vector<int> valid = intersection(matching, mIsrpFlows);
    HUX_LOGT("valid flows = {%s}", idsText(valid).c_str());
    return valid;
}

AndsfRouting::Rule AndsfRouting::getHighestPriorityFlow() {
    HUX_LOGD("Getting highest priority flow");
    RuleSearch search{intersectFlows()};
    const bool searched =
        !search.validFlows.empty() && mDatabase.keptQuery(kSelectRules, getRuleCallback, &search);
    const Rule rule = searched ? search.best : Rule{};
    HUX_LOGD("highest priority flow = {flow_id=%d priority=%d}", rule.flowId, rule.priority);
    return rule;
}

int AndsfRouting::getRuleCallback(void* search, int /*columns*/, char** values, char** /*names*/) {
    if (!values[0] || !values[1]) return 0;
    auto& [validFlows, best] = *static_cast<RuleSearch*>(search);
    const Rule rule{std::atoi(values[0]), std::atoi(values[1])};
    if (rule.priority < best.priority && std::ranges::binary_search(validFlows, rule.flowId)) {
        best = rule;
    }
    return 0;
}

AndsfRouting::Rats AndsfRouting::getAllowedAccesses(int flowId, const std::string& bssid) {
    HUX_LOGD("Getting RAT preference list for flowId: %d", flowId);
    AccessList list{bssid};
    if (!mDatabase.keptQuery(kSelectAccesses, getAllowedAccessesCallback, &list, flowId)) {
        return {kNoRule};
    }
    if (list.allowed.empty()) return list.notForbidden();

    std::ranges::sort(list.allowed, prioritySort);
    Rats rats;
    for (const AccessInfo& access : list.allowed) rats.push_back(access.rat);
    return rats;
}

bool AndsfRouting::prioritySort(AccessInfo first, AccessInfo second) {
    return first.priority < second.priority;
}

int AndsfRouting::getAllowedAccessesCallback(void* list, int /*columns*/, char** values,
                                             char** /*names*/) {
    if (!values[0] || !values[2]) return 0;
    auto& [bssid, allowed, wlanForbidden, wwanForbidden] = *static_cast<AccessList*>(list);
    const int technology = std::atoi(values[0]);
    const char* accessId = textOr(values[1]);
    const int priority = std::atoi(values[2]);
    const bool forbids = priority == kForbiddenPriority;

    // Operators' tables depend on the order of rows: forbidding takes back nothing that an earlier
    // row has allowed, and bars later rows for Wi-Fi alone.
    if (technology == kTechnologyWlan && bssid.starts_with(accessId)) {
        HUX_LOGT("Current dealing with: %u %s %u", technology, accessId, priority);
        wlanForbidden |= forbids;
        if (!wlanForbidden) allowed.push_back({ORV_RAT_WLAN, priority});
    } else if (technology == kTechnology3gpp && forbids) {
        wwanForbidden = true;
    } else if (technology == kTechnology3gpp) {
        HUX_LOGT("Current rule: %u %s %u", technology, accessId, priority);
        allowed.push_back({ORV_RAT_WWAN, priority});
    }
    return 0;
}
