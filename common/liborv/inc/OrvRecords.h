#pragma once

#include "OrvTypes.h"

// Records shared with the host. Their layouts are fixed; `reserved` members are the host's own.

struct _Wlan {
    int32_t reserved0 = -1;
    OrvNetworkStatus status = NETWORK_UNSET;
    int32_t reserved1 = -127;
    char ssid[ORV_SSID_SIZE] = {};
    char bssid[ORV_BSSID_SIZE] = {};
    char v4Addr[ORV_ADDRESS_SIZE] = {};
    char v4IfName[ORV_IFNAME_SIZE] = {};
    char v6Addr[ORV_ADDRESS_SIZE] = {};
    char v6IfName[ORV_IFNAME_SIZE] = {};
    uint8_t reserved2[38] = {};
    uint64_t netHandle = 0;
    uint8_t internetAgentAllowed = 0;
    uint8_t reserved3[3] = {};
    OrvFreqBand band = BAND_2_4_GHZ;
    uint32_t reserved4 = 4;
    uint8_t reserved5[196] = {};
};
using OrvWlanResourceType = _Wlan;
static_assert(sizeof(_Wlan) == 448);
static_assert(offsetof(_Wlan, status) == 4 && offsetof(_Wlan, ssid) == 12);
static_assert(offsetof(_Wlan, bssid) == 45 && offsetof(_Wlan, v4Addr) == 70);
static_assert(offsetof(_Wlan, v4IfName) == 116 && offsetof(_Wlan, v6Addr) == 132);
static_assert(offsetof(_Wlan, v6IfName) == 178 && offsetof(_Wlan, netHandle) == 232);
static_assert(offsetof(_Wlan, internetAgentAllowed) == 240 && offsetof(_Wlan, band) == 244);

struct _Wwan {
    orv_rat_subtype subtype = SUBTYPE_UNSET;
    OrvNetworkStatus status = NETWORK_UNSET;
    int32_t reserved0 = -127;
    int32_t roaming = -1;
    char addr[ORV_ADDRESS_SIZE] = {};
    char ifName[ORV_IFNAME_SIZE] = {};
    uint8_t reserved1[118] = {};
};
static_assert(sizeof(_Wwan) == 196);
static_assert(offsetof(_Wwan, status) == 4 && offsetof(_Wwan, roaming) == 12);
static_assert(offsetof(_Wwan, addr) == 16 && offsetof(_Wwan, ifName) == 62);

// The secondary link of the multi-link feature.
struct _TolvRatInfo {
    uint8_t reserved[8] = {};
    char v4Addr[ORV_ADDRESS_SIZE] = {};
    char v4IfName[ORV_IFNAME_SIZE] = {};
    char v6Addr[ORV_ADDRESS_SIZE] = {};
    char v6IfName[ORV_IFNAME_SIZE] = {};
    uint64_t netHandle = 0;
};
using TolvRatInfoType = _TolvRatInfo;
static_assert(sizeof(_TolvRatInfo) == 144 && offsetof(_TolvRatInfo, v4Addr) == 8);
static_assert(offsetof(_TolvRatInfo, v4IfName) == 54 && offsetof(_TolvRatInfo, v6Addr) == 70);
static_assert(offsetof(_TolvRatInfo, v6IfName) == 116 && offsetof(_TolvRatInfo, netHandle) == 136);

// How to split traffic between the primary and the secondary link.
struct _OrvLqaRatioInfo {
    float ratio[2] = {};
    char ifName[2][ORV_IFNAME_SIZE] = {};
};
static_assert(sizeof(_OrvLqaRatioInfo) == 40 && offsetof(_OrvLqaRatioInfo, ifName) == 8);

// The link to prefer.
struct _OrvLqsInterfaceInfo {
    char ifName[ORV_IFNAME_SIZE] = {};
};
static_assert(sizeof(_OrvLqsInterfaceInfo) == 16);

// A client's own RSSI thresholds in dBm, indexed by OrvFreqBand.
struct _CQEClientOverridesArray {
    static constexpr int16_t kUndefined = 1;

    struct Thresholds {
        int16_t add = kUndefined;
        int16_t drop = kUndefined;
    };
    Thresholds bands[ORV_BAND_COUNT];
};
static_assert(sizeof(_CQEClientOverridesArray) == 12);

enum OrvFeature : uint32_t { ORV_FEATURE_HUX = 1 };
enum OrvFeatureState : uint32_t { ORV_FEATURE_OFF = 1 };

struct OrvFeatureInfoType {
    OrvFeature feature;
    OrvFeatureState state;
};
static_assert(sizeof(OrvFeatureInfoType) == 8);

// The channel figures behind the latest changed outcome, for the host's diagnostics.
struct OrvCqeLogPacket {
    uint32_t reserved0 = 0;
    uint8_t reserved1[24] = {};
    int32_t avgRssi = 0;
    double rx_mpdu_per_filt = 0;
    double peram_filt = 0;
    double tx_msdu_drop_filt = 0;
    double tx_mpdu_per_filt = 0;
};
static_assert(sizeof(OrvCqeLogPacket) == 64 && offsetof(OrvCqeLogPacket, avgRssi) == 28);

// The host's broken-backhaul request. The library never looks inside.
struct OrvIpcReqMsg_s {};

// The reply to it, written to the descriptor that came with the request.
struct [[gnu::packed]] OrvIpcRspMsg_s {
    static constexpr uint16_t kBrokenBackhaulReply = 8;

    uint16_t type = kBrokenBackhaulReply;
    uint16_t length = sizeof(OrvIpcRspMsg_s);
    uint8_t reserved0[16] = {};
    BrelVeshRetCodeType_e result = BREL_RET_OK;
    uint8_t reserved1[6] = {};
};
static_assert(sizeof(OrvIpcRspMsg_s) == 30 && offsetof(OrvIpcRspMsg_s, result) == 20);
