#pragma once

#include "OrvTypes.h"

// The host's events, each with the type that its data points to. Data lives for the dispatch only,
// and any pointer in it may be null.
enum SrmEvent : int32_t {
    SRM_WLAN_STATUS_CHANGE_EVENT = 3,         // OrvSrmNetworkStatusEventData
    SRM_WWAN_STATUS_CHANGE_EVENT = 4,         // OrvSrmNetworkStatusEventData
    SRM_SQI_CHANGE_EVENT = 5,                 // OrvSrmLinkQualityEventData
    SRM_DEFAULT_NETWORK_CHANGE_EVENT = 7,     // orv_rat_type
    SRM_ICD_RESULT_EVENT = 8,                 // OrvSrmIcdResultEventData
    SRM_SCREEN_STATE_CHANGE_EVENT = 10,       // OrvSrmBackgroundEventData
    SRM_WLAN_FAMILY_STATUS_EVENT = 11,        // OrvSrmNetworkStatusEventData
    SRM_JRTT_RESULT_EVENT = 12,               // OrvSrmJrttResultEventData
    SRM_ICD_HTTP_RESULT_EVENT = 13,           // OrvSrmIcdHttpResultEventData
    SRM_ANDSF_REPLACED_EVENT = 14,            // none
    SRM_NOTIFY_USER_HUX_DISABLE_EVENT = 15,   // none
    SRM_INTERFACE_NOTICE_EVENT = 21,          // none
    SRM_NOTIFY_FWMARK_INFO_EVENT = 22,        // _FwmarkInfo
    SRM_WWAN_SUBTYPE_CHANGE_EVENT = 26,       // orv_rat_subtype
    SRM_NOTIFY_MOBILE_DATA_ENABLED = 28,      // _SrmMobileDataState
    SRM_NOTIFY_MOBILE_DATA_SVC_CHANGED = 29,  // uint8_t, 0 when out of service
    SRM_FREQBAND_CHANGE_EVENT = 32,           // _Wlan
    SRM_BSSID_CHANGE_EVENT = 41,              // _Wlan
};

struct OrvSrmNetworkStatusEventData {
    OrvNetworkStatus status = NETWORK_UNSET;
    const char* ssid = nullptr;
    const char* bssid = nullptr;
    const char* ifName = nullptr;
    uint8_t reserved[16] = {};
    // These two come with SRM_WLAN_FAMILY_STATUS_EVENT only.
    uint32_t family = 0;
    uint8_t internetAgentAllowed = 0;
};
static_assert(sizeof(OrvSrmNetworkStatusEventData) == 56);
static_assert(offsetof(OrvSrmNetworkStatusEventData, ssid) == 8);
static_assert(offsetof(OrvSrmNetworkStatusEventData, ifName) == 24);
static_assert(offsetof(OrvSrmNetworkStatusEventData, family) == 48);
static_assert(offsetof(OrvSrmNetworkStatusEventData, internetAgentAllowed) == 52);

struct OrvSrmLinkQualityEventData {
    orv_rat_type rat = ORV_RAT_UNSET;
    orv_rat_subtype subtype = SUBTYPE_UNKNOWN;  // for ORV_RAT_WWAN
    uint8_t reserved[40] = {};
    OrvNetworkStatus status = NETWORK_UNSET;
};
static_assert(sizeof(OrvSrmLinkQualityEventData) == 52);
static_assert(offsetof(OrvSrmLinkQualityEventData, status) == 48);

enum OrvBackgroundEventType : uint32_t { BACKGROUND_SCREEN = 1 };

struct OrvSrmBackgroundEventData {
    OrvBackgroundEventType type = BACKGROUND_SCREEN;
    uint8_t state = 0;
};
static_assert(sizeof(OrvSrmBackgroundEventData) == 8);
static_assert(offsetof(OrvSrmBackgroundEventData, state) == 4);

struct _SrmMobileDataState {
    uint8_t enabled = 0;
};
static_assert(sizeof(_SrmMobileDataState) == 1);

// The framework's identifier of a network, which sockets carry in the low bits of their mark.
struct _FwmarkInfo {
    orv_rat_type rat = ORV_RAT_UNSET;
    uint32_t netId = 0;
};
static_assert(sizeof(_FwmarkInfo) == 8);

// Any other value is a failure too.
enum OrvIcdHttpResult : uint32_t {
    ICD_HTTP_PASSED = 0,
    ICD_HTTP_PASSED_UNRECORDED = 1,
    ICD_HTTP_FAILED = 2,
    ICD_HTTP_BLACKLIST = 3,
};

// The answer to a ConnectivityCheckRequest.
struct OrvSrmIcdHttpResultEventData {
    OrvIcdHttpResult result = ICD_HTTP_PASSED;
    const char* bssid = nullptr;
    uint32_t transactionId = 0;
};
static_assert(sizeof(OrvSrmIcdHttpResultEventData) == 24);
static_assert(offsetof(OrvSrmIcdHttpResultEventData, transactionId) == 16);

// Which figures of an OrvSrmIcdResultEventData the server sent.
enum OrvIcdResultFlag : uint8_t {
    ICD_HAS_ICD_QUOTA = 0x01,
    ICD_HAS_PROBABILITY = 0x02,  // both of them
    ICD_HAS_BQE_QUOTA = 0x04,
    ICD_HAS_MAX_BANDWIDTH = 0x10,
    ICD_HAS_THROUGHPUT = 0x20,
    ICD_HAS_THROUGHPUT_DEVIATION = 0x40,
};

// The ICD server's parameters, which follow a check that passed.
struct OrvSrmIcdResultEventData {
    uint32_t result = 0;
    const char* bssid = nullptr;
    uint8_t flags = 0;
    uint32_t transactionId = 0;
    uint32_t icdProbability = 0;  // percent
    uint32_t icdQuota = 0;
    uint32_t bqeProbability = 0;  // percent
    uint32_t bqeQuota = 0;
    uint32_t maxBandwidthKbps = 0;
    uint32_t throughputKbps = 0;
    uint32_t throughputDeviationKbps = 0;
};
static_assert(sizeof(OrvSrmIcdResultEventData) == 56);
static_assert(offsetof(OrvSrmIcdResultEventData, flags) == 16);
static_assert(offsetof(OrvSrmIcdResultEventData, transactionId) == 20);
static_assert(offsetof(OrvSrmIcdResultEventData, throughputDeviationKbps) == 48);

enum OrvJrttResult : uint32_t {
    JRTT_DOWNLOADING = 0,
    JRTT_STOP_AND_FAIL = 1,
    JRTT_STOP_AND_PASS = 2,
};

// The answer to an ActiveProbeRequest: how long the server took to respond, and the date at which
// its first byte came.
struct OrvSrmJrttResultEventData {
    OrvJrttResult result = JRTT_DOWNLOADING;
    uint32_t jrttMillis = 0;
    uint32_t getTsSeconds = 0;
    uint32_t getTsMillis = 0;  // within that second
};
static_assert(sizeof(OrvSrmJrttResultEventData) == 16);
