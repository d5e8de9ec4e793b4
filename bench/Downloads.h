#pragma once

#include <sys/types.h>

#include <vector>

#include "support/PhoneNetwork.h"

// TCP connections over the Wi-Fi on which the phone only ever receives. Their far ends belong to a
// child process, since one process may not be allowed descriptors for both.
class Downloads {
public:
    Downloads(const PhoneNetwork& network, int count);
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;
    ~Downloads();

    // Returns when the server has sent a byte on each.
    void receive() const;

private:
    UniqueFd mControl;
    pid_t mServer = -1;
    std::vector<UniqueFd> mConnections;
};
