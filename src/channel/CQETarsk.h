#pragma once

#include <vector>

#include "channel/CQEStrategy.h"
#include "channel/WlanRawStats.h"

class BrelByteCounter;

// The sampler for Tarsk chipsets, and the base of their family. Each tick asks the driver for a
// record, which comes later through the driver's callback. A sample is a TarskCqePayload.
class HUX_EXPORT CQETarsk : public CQEStrategy {
public:
    CQETarsk(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose, BrelByteCounter& byteCounter);

    OrvRetType cqeEnable() override;
    void setRawDataCache(void* payload) override;
    void* getRawDataCache() override;
    int doCQE() override;
    // `record` is this chipset's whole driver record, of any alignment.
    virtual WlanRawStats parseCqePayload(void* record);

    // `sampler` is the CQEStrategy of a CQETarsk.
    static void wlanEventCallback(void* record, void* sampler);

protected:
    // What sets one driver of the family apart from another.
    struct Dialect {
        chipsetType_t chipset;
        size_t recordSize;
        OrvDriverInterface::EventCallback onRecord;
    };

    CQETarsk(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose, BrelByteCounter& byteCounter,
             const Dialect& dialect);

private:
    void requestFromDriver();
    void requestThroughSupplicant();

    BrelByteCounter& mByteCounter;
    const Dialect mDialect;
    // The driver wants room for a record with each request, though only its callback is read.
    std::vector<char> mRequestBuffer;
    uint32_t mByteCount = 0;
    TarskCqePayload mRawCache;
};

// Sulvo drivers speak exactly as Tarsk drivers do.
class HUX_EXPORT CQESulvo : public CQETarsk {
public:
    using CQETarsk::CQETarsk;
};

// Pelgor drivers have a longer record, with more modulations and bandwidths.
class HUX_EXPORT CQEPelgor : public CQETarsk {
public:
    CQEPelgor(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose,
              BrelByteCounter& byteCounter);

    WlanRawStats parseCqePayload(void* record) override;

    static void wlanEventPelgorCallback(void* record, void* sampler);
};
