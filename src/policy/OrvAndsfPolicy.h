#pragma once

#include <netinet/in.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/Export.h"
#include "base/SqliteStatement.h"
#include "policy/BrelModulesConfigType.h"

class AndsfDatabase;
class AndsfRouting;

// What the operator has set for one access point.
struct HUX_EXPORT BrelAndsfParams {
    // Sets the MAC thresholds of the device's chipset class to their defaults.
    bool initCQEParams();

    BrelCQEConfigType CQECfg;
    BrelTqeConfigType TQECfg;
    bool BQE_Disabled = false;
    bool ICD_Disabled = false;
    std::string IcdConfigType = kIcdDisabledForListed;
    uint32_t MaxAuthTime = 0;
    uint32_t IcdBanRetest = 0;
    std::vector<std::string> AuthApps;
    std::map<std::string, bool> IcdApIds;
};

// The read-only view of the operator's ANDSF database, which someone else maintains. The one
// instance lasts as long as the process. For the host's thread only.
class HUX_EXPORT OrvAndsfPolicy {
public:
    // Never null. While the database is not open, each call tries to open it.
    static OrvAndsfPolicy* getInstance();

    OrvAndsfPolicy();
    ~OrvAndsfPolicy();

    ChipsetClass chipsetClass() const { return mChipsetClass; }

    // After a failure `*out` may be partly filled.
    bool getBrelAndsfParams(const std::string& apid, BrelAndsfParams* out);

    // The RATs that the operator allows for a TCP flow, the preferred one first: {ORV_RAT_OTHER}
    // when no rule applies, and none when all are forbidden. Addresses and ports are in network
    // byte order.
    std::vector<orv_rat_type> getAccessType(in_addr srcAddr, unsigned short srcPort,
                                            in_addr dstAddr, unsigned short dstPort,
                                            const std::string& appName);
    // Forgets what the last getAccessType has worked out.
    void initialize();

    // The access point's own threshold, else the one for all access points.
    bool getBqeThreshold(const char* apId, orv_rat_subtype subrat, unsigned& bps);
    // Sorts `ids`, and takes the first that has a threshold for `subrat`.
    bool getBqeThreshold(std::list<int>& ids, orv_rat_subtype subrat, unsigned& bps);

    // 0 when it cannot be read.
    unsigned long getPolicyLastModificationTime();

    bool executeSqlCallback(const char* sql, SqliteStatement::RowHandler handler, void* context);
    void dump();

    bool openDb();
    void closeDb();
    // Closes and reopens the instance's database, if there is an instance.
    static void refreshDatabase();
    // For the next open. An empty path stands for the default.
    static void setDbLocation(const std::string& path);

private:
    ChipsetClass mChipsetClass;
    std::unique_ptr<AndsfDatabase> mDatabase;
    std::unique_ptr<AndsfRouting> mRouting;
};
