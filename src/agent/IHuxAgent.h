#pragma once

#include "HuxObserver.h"
#include "base/Export.h"

// What the internet agent may do the next time it wants to blacklist access points.
enum BlacklistPermission : uint32_t {
    BLACKLIST_PERMISSION_NONE = 0,
    BLACKLIST_PERMISSION_ALLOWED = 1,
    BLACKLIST_PERMISSION_QUOTA_REACHED = 2,
};

// The host's handle on the verdicts for one client profile. The host owns it from
// HuxFactory::createHuxAgent to destroyHuxAgent, and relies on the order of the operations.
class HUX_EXPORT IHuxAgent {
public:
    virtual ~IHuxAgent() = default;

    // Replaces the observer; null detaches it.
    virtual void attach(HuxObserver* observer) = 0;
    // Starts judging at once if the Wi-Fi is connected. Later connections need no call.
    virtual void startController() = 0;
    virtual void notify(HuxResult& result) = 0;
    // The factory has called this already.
    virtual bool registerCallbacks() = 0;

    // Holds for one attempt. Only the internet agent blacklists; the others ignore it.
    virtual void setBlacklistPermission(BlacklistPermission /*permission*/) {}
};
