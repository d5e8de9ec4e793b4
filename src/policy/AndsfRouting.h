#pragma once

#include <netinet/in.h>

#include <limits>
#include <string>
#include <vector>

#include "OrvTypes.h"

class AndsfDatabase;

// Evaluates the operator's inter-system routing policies (ISRPs) for OrvAndsfPolicy, which owns it
// and the database. It runs for every application socket. Not re-entrant.
class AndsfRouting {
public:
    using Rats = std::vector<orv_rat_type>;

    explicit AndsfRouting(AndsfDatabase& database) : mDatabase(database) {}

    // For each open of the database.
    void checkIsrpPresence();

    // See OrvAndsfPolicy::getAccessType.
    Rats getAccessType(in_addr srcAddr, uint16_t srcPort, in_addr dstAddr, uint16_t dstPort,
                       const std::string& appName);

    void clear();

private:
    enum class Isrps { kAbsent, kPresent, kUnreadable };

    struct ResourceInfo {
        bool roaming = false;
        std::string bssid;
        std::string plmn;  // the host does not tell it
    };

    // In host byte order. An address or a port of 0 matches anything.
    struct Endpoint {
        uint32_t address = 0;
        uint16_t port = 0;
    };

    struct GetAccessTypeParams {
        Endpoint source;
        Endpoint destination;
        std::string_view appName;  // empty matches any
        std::string_view addressType = "IPv4";
        int protocol = IPPROTO_TCP;
        ResourceInfo resources;
        int date = 0;  // YYYYMMDD
        int time = 0;  // HHMMSS
    };

    struct Rule {
        static constexpr int kNoFlow = 0;

        int flowId = kNoFlow;
        int priority = std::numeric_limits<int>::max();
    };

    struct AccessInfo {
        orv_rat_type rat;
        int priority;
    };

    // The contexts of the two row handlers.
    struct RuleSearch;
    struct AccessList;

    static void getCurrentDateTime(int& date, int& time);
    static bool getResourceInfo(ResourceInfo& info);
    Rats getAccessTypeHelper(const GetAccessTypeParams& params);
    void getValidIsrps(const std::string& plmn, bool roaming);
    void getValidIpFlows(const GetAccessTypeParams& params);
    void getValidRoutingCriteria(int date, int time);
    std::vector<int> intersectFlows();
    Rule getHighestPriorityFlow();
    Rats getAllowedAccesses(int flowId, const std::string& bssid);

    static bool prioritySort(AccessInfo first, AccessInfo second);
    static int getRuleCallback(void* search, int columns, char** values, char** names);
    static int getAllowedAccessesCallback(void* list, int columns, char** values, char** names);

    AndsfDatabase& mDatabase;
    Isrps mIsrps = Isrps::kAbsent;

    // The ids of the flow rules that pass each of the three tests.
    std::vector<int> mIsrpFlows;
    std::vector<int> mIpFlows;
    std::vector<int> mCriteriaFlows;
};
