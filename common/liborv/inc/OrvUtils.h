/*
 * Static lookups that need no instance: the WLAN chipset type, and text for ids and radio types.
 */
#pragma once

#include "OrvMessages.h"
#include "OrvTypes.h"

class OrvUtils {
public:
    static chipsetType_t getWlanChipsetType();

    // Never null.
    static const char* getOrvMsgStr(MessageId id);
    static const char* getOrvRatStr(orv_rat_type rat);
    static const char* getOrvRatSubTypeStr(orv_rat_subtype subtype);
};
