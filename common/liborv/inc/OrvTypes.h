#pragma once

#include <cstddef>
#include <cstdint>

// Sizes of the text fields in the host's records, terminator included.
constexpr size_t ORV_SSID_SIZE = 33;
constexpr size_t ORV_BSSID_SIZE = 25;
constexpr size_t ORV_ADDRESS_SIZE = 46;
constexpr size_t ORV_IFNAME_SIZE = 16;
constexpr size_t ORV_URL_SIZE = 128;

enum OrvRetType : int32_t {
    ORV_RET_OK = 1,
    ORV_RET_ERROR = -1,
    ORV_RET_NO_MEMORY = -4,
    ORV_RET_INVALID = -5,  // an argument or a value is invalid or missing
    ORV_RET_FILE_ERROR = -6,
    ORV_RET_PARSE_ERROR = -7,
    ORV_RET_MALFORMED = -8,  // XML elements are nested wrongly
    ORV_RET_BAD_PROFILE = -9,
};

// Answers to the host's socket selection and broken-backhaul requests.
enum BrelVeshRetCodeType_e : int32_t {
    BREL_RET_SKIPPED = 1,  // no reply follows
    BREL_RET_OK = 0,
    BREL_RET_ERROR = -1,
    BREL_RET_REFUSED = -2,
    BREL_RET_NOT_SELECTED = -5,
    BREL_RET_PENDING = -12,  // one reply follows
};

// Radio access type.
enum orv_rat_type : uint32_t {
    ORV_RAT_WWAN = 0,
    ORV_RAT_WLAN = 1,
    ORV_RAT_ANY = 2,
    ORV_RAT_NONE = 3,
    ORV_RAT_OTHER = 253,      // neither cellular nor Wi-Fi; in a routing answer, no rule applies
    ORV_RAT_UNCLAIMED = 254,  // nothing claimed or removed; no default network
    ORV_RAT_UNSET = 255,
};

// Cellular technology.
enum orv_rat_subtype : int32_t {
    SUBTYPE_UNSET = -1,
    SUBTYPE_UNKNOWN = 0,
    SUBTYPE_GPRS = 1,
    SUBTYPE_EDGE = 2,
    SUBTYPE_UMTS = 3,
    SUBTYPE_CDMA2000 = 4,
    SUBTYPE_EVDO_0 = 5,
    SUBTYPE_EVDO_A = 6,
    SUBTYPE_HSDPA = 8,
    SUBTYPE_HSPA = 10,
    SUBTYPE_EVDO_B = 12,
    SUBTYPE_LTE = 13,
    SUBTYPE_EHRPD = 14,
    SUBTYPE_HSPAP = 15,
    SUBTYPE_GSM = 16,
    SUBTYPE_LTE_CA = 19,
};

enum OrvNetworkStatus : int32_t {
    NETWORK_UNSET = -1,
    NETWORK_CONNECTING = 0,
    NETWORK_CONNECTED = 1,
    NETWORK_SUSPENDED = 2,
    NETWORK_DISCONNECTING = 3,
    NETWORK_DISCONNECTED = 4,
    NETWORK_UNKNOWN = 5,
};

enum OrvFreqBand : uint32_t { BAND_2_4_GHZ = 0, BAND_5_GHZ = 1, BAND_6_GHZ = 2 };
constexpr size_t ORV_BAND_COUNT = 3;

enum chipsetType_t : uint32_t {
    CHIPSET_UNKNOWN = 0,
    CHIPSET_GENERIC = 1,
    CHIPSET_OSTREL = 2,
    CHIPSET_TARSK = 3,
    CHIPSET_SULVO = 4,
    CHIPSET_PELGOR = 5,
};
