#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/BrelVeshSockAddrUnion.h"
#include "base/Export.h"
#include "base/UniqueFd.h"
#include "multilink/LinkRecord.h"
#include "multilink/TolvConfigReader.h"

// Times how long one link takes to resolve the probe host and connect to its port 80. It blocks,
// and uses nothing of the host's but the log, so the estimator runs one for each link on threads
// of their own.
class HUX_EXPORT LatencyProbe {
public:
    // `config` must be valid, and outlive the probe.
    LatencyProbe(int link, const LinkRecord& record, const TolvConfig& config);

    // The average of the tries in milliseconds, over IPv4 if the link has such an address and over
    // IPv6 otherwise. A try that fails counts as the timeout.
    uint32_t establishTcpSessions() const;

    // The addresses of `family` in a DNS message from the network, in order.
    static std::vector<std::string> extractIpAddressAnswers(const uint8_t* answer, size_t length,
                                                            int family);

    // As android_res_nresult, or -1 when no answer comes in time.
    static int getAsyncResponse(UniqueFd query, int timeoutMillis, int* rcode, uint8_t* buffer,
                                size_t size);

private:
    std::optional<uint32_t> timeOneTry() const;
    UniqueFd openSocket() const;
    std::optional<BrelVeshSockAddrUnion> resolve() const;
    bool connectInTime(int fd, const BrelVeshSockAddrUnion& server) const;

    const int mLink;
    const net_handle_t mNetwork;
    const int mFamily;
    const TolvConfig& mConfig;
    const int mTimeoutMillis;
};
