/*
 * Defines the notices and requests that go to the host through OrvCom::sendUnsolicitedMsgServer,
 * which takes an id and an untyped pointer. The compiler cannot check that the two belong
 * together, so a sender should take the id from the `kId` of the struct it passes. The default
 * initialisers send unset text and reserved bytes as zeros.
 */
#pragma once

#include "OrvTypes.h"

// What the library sends to the host. Each payload names its message in `kId`.
enum MessageId : int32_t {
    NOTIFY_ACCESS_POINT_STATE = 9,
    REQUEST_START_ACTIVE_PROBE = 10,
    REQUEST_PREFER_NETWORK = 11,
    REQUEST_CONNECTIVITY_CHECK = 12,
    REQUEST_STOP_ACTIVE_PROBE = 13,  // no payload
    REQUEST_POST_FINDINGS = 14,
    NOTIFY_ANDSF_APPLIED = 17,
};

// One byte wide, which keeps `bssid` at offset 2 in AccessPointNotice and its size at 2 + 25 = 27.
enum BrelInterfaceManagerWifiDisableCause : uint8_t {
    WIFI_DISABLE_BQE = 0,
    WIFI_DISABLE_ICD = 1,
    WIFI_DISABLE_TQE = 2,
    WIFI_DISABLE_BLACKLISTED = 3,
    WIFI_DISABLE_RELEASED = 4,
    WIFI_DISABLE_PURGED = 5,
};

struct AccessPointNotice {
    // Static, so it takes no room in the payload.
    static constexpr MessageId kId = NOTIFY_ACCESS_POINT_STATE;

    uint8_t disallowed = 0;
    BrelInterfaceManagerWifiDisableCause cause = WIFI_DISABLE_RELEASED;
    char bssid[ORV_BSSID_SIZE] = {};
};
static_assert(sizeof(AccessPointNotice) == 27 && offsetof(AccessPointNotice, bssid) == 2);

// Answered with SRM_JRTT_RESULT_EVENT.
struct ActiveProbeRequest {
    static constexpr MessageId kId = REQUEST_START_ACTIVE_PROBE;

    char bssid[ORV_BSSID_SIZE] = {};
    char url[ORV_URL_SIZE] = {};
    uint8_t reserved[128] = {};
    // Text, with room for nine characters and the terminator.
    char sizeMb[10] = {};
};
static_assert(sizeof(ActiveProbeRequest) == 291 && offsetof(ActiveProbeRequest, url) == 25);
static_assert(offsetof(ActiveProbeRequest, sizeMb) == 281);

struct PreferNetworkRequest {
    static constexpr MessageId kId = REQUEST_PREFER_NETWORK;

    orv_rat_type rat = ORV_RAT_WWAN;
};
static_assert(sizeof(PreferNetworkRequest) == 4);

// Answered with SRM_ICD_HTTP_RESULT_EVENT, then SRM_ICD_RESULT_EVENT.
struct ConnectivityCheckRequest {
    static constexpr MessageId kId = REQUEST_CONNECTIVITY_CHECK;

    char serverUrl[ORV_URL_SIZE] = {};
    char checkUrl[ORV_URL_SIZE] = {};
    char bssid[ORV_BSSID_SIZE] = {};
    // Spells out the padding: the text ends at 128 + 128 + 25 = 281, and the next field needs a
    // multiple of four, 284.
    uint8_t reserved[3] = {};
    uint32_t timeoutSeconds = 0;
    // Both answering events carry a transactionId too, so an answer can be matched to its request.
    uint32_t transactionId = 0;
};
static_assert(sizeof(ConnectivityCheckRequest) == 292);
static_assert(offsetof(ConnectivityCheckRequest, bssid) == 256);
static_assert(offsetof(ConnectivityCheckRequest, timeoutSeconds) == 284);

struct PostFindingsRequest {
    static constexpr MessageId kId = REQUEST_POST_FINDINGS;

    char bssid[ORV_BSSID_SIZE] = {};
    char url[ORV_URL_SIZE] = {};
    // Fills 153 to 155, so that the number after it is aligned at 156.
    uint8_t reserved[3] = {};
    uint32_t throughputKbps = 0;
    uint32_t timestamp = 0;  // seconds since the epoch
};
static_assert(sizeof(PostFindingsRequest) == 164 && offsetof(PostFindingsRequest, url) == 25);
static_assert(offsetof(PostFindingsRequest, throughputKbps) == 156);

struct AndsfAppliedNotice {
    static constexpr MessageId kId = NOTIFY_ANDSF_APPLIED;

    uint64_t applied = 1;
};
static_assert(sizeof(AndsfAppliedNotice) == 8);
