#pragma once

#include <memory>

#include "OrvTypes.h"

class OrvCom;

// One client's line to the WLAN driver.
class OrvDriverInterface {
public:
    // `record` is the chipset's struct of OrvDriverRecords.h, valid during the call and of any
    // alignment. Runs on the host's thread, never after deInitialize.
    using EventCallback = void (*)(void* record, void* user);

    OrvDriverInterface(chipsetType_t chipset, OrvCom& com, bool verbose);
    ~OrvDriverInterface();

    OrvRetType initialize(EventCallback callback, void* user, chipsetType_t chipset);
    void deInitialize();

    OrvRetType readRSSI(int& rssi, const char* ifName);
    // Fills `buffer`. With an event callback, a record of `size` bytes is delivered to it as well.
    OrvRetType readMacStats(char* buffer, size_t size, const char* ifName);
    // Asks for a record of `size` bytes, to be delivered on OrvWifiMgr::kDeliverStatisticsCmd.
    OrvRetType setCqeData(char* buffer, size_t size, const char* ifName);

    struct Session;

private:
    std::shared_ptr<Session> mSession;
};
