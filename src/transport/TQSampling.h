#pragma once

#include <linux/netlink.h>

#include <vector>

#include "OrvCom.h"
#include "OrvSrm.h"
#include "OrvTimer.h"
#include "base/Export.h"

class TQEngine;

// The one sampler of transport quality, owned by the factory. While any engine is enabled it polls
// the kernel's TCP sockets and feeds the engines those that cross the Wi-Fi's backhaul. It also
// answers the host's question whether that backhaul works at all.
class HUX_EXPORT TQSampling {
public:
    static TQSampling* instancePtr;
    static TQSampling* getInstance() { return instancePtr; }

    TQSampling(OrvTimer& timer, OrvCom& com, bool verbose);
    TQSampling(const TQSampling&) = delete;
    TQSampling& operator=(const TQSampling&) = delete;
    ~TQSampling();

    // Both may be called from any engine's callback. An engine that is detached without `erase` is
    // fed no more, but still hears of a broken backhaul.
    OrvRetType Attach(TQEngine* engine);
    OrvRetType Detach(TQEngine* engine, bool erase);

    // Returns BREL_RET_PENDING when exactly one reply will be written to `fd`, which stays the
    // host's; otherwise BREL_RET_SKIPPED or BREL_RET_ERROR.
    int detectBrokenBackhaul(int fd);
    // Lets the next request test again, however recent the last test was.
    void resetConnectTestHistory();
};
