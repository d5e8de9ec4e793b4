// The connect test's thread, which resolves the ICD server and connects to it over the Wi-Fi.

#include <fcntl.h>
#include <netinet/tcp.h>
#include <pthread.h>

#include <memory>

#include "OrvSrm.h"
#include "base/BrelUtils.h"
#include "base/Log.h"
#include "base/Text.h"
#include "connectivity/BrelInetConnectivityDetector.h"
#include "platform/Multinetwork.h"
#include "policy/OrvPolicyConfig.h"
#include "transport/ConnectTestRun.h"

namespace {

constexpr LogModule kLogModule = LogModule::kUtilities;

constexpr std::string_view kScheme = "http://";
constexpr const char* kHttpPort = "80";
constexpr int kSynRetries = 2;

// All that the thread knows. It may outlive the test, the sampler and the factory.
struct ThreadBlock {
    UniqueFd eventFd;  // its own duplicate, so a late outcome cannot reach a reused number
    std::string serverName;
    int family;
    net_handle_t network;
};

// Empty when the policy names none.
std::string serverName() {
    const auto* policy = activeModulesConfiguration();
    const std::string uri = policy ? fieldText(policy->icd.ICD_HTTP_URI) : "";
    const size_t path = uri.find('/', kScheme.size());
    if (!uri.starts_with(kScheme) || path == std::string::npos) {
        HUX_LOGE(" Error in getting Connect Test Server Name");
        return {};
    }
    return uri.substr(kScheme.size(), path - kScheme.size());
}

std::optional<net_handle_t> wifiNetwork() {
    if (!BrelInetConnectivityDetector::getInstance()) {
        HUX_LOGE("Cannot get WLAN addr since icd instance is NULL.");
        return std::nullopt;
    }
    if (const OrvSrm* srm = OrvSrm::getInstance()) return srm->getWlanInfo().netHandle;
    HUX_LOGE("srm is null");
    return std::nullopt;
}

bool startDetached(std::unique_ptr<ThreadBlock> block) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        HUX_LOGE("Could not create thread attribute object");
        return false;
    }
    const std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> owner(&attributes,
                                                                          pthread_attr_destroy);
    if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0) {
        HUX_LOGE("Could not set detached on the receiving thread");
        return false;
    }
    pthread_t thread{};
    if (pthread_create(&thread, &attributes, BrelUtils::test_connect, block.get()) != 0) {
        HUX_LOGE("Could not create test connect thread");
        return false;
    }
    return block.release() != nullptr;
}

ConnectOutcome connectTo(const addrinfo& address, net_handle_t network) {
    const UniqueFd fd(
        socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol));
    if (!fd) return ConnectOutcome::kUnreachable;
    if (setsockopt(fd.get(), IPPROTO_TCP, TCP_SYNCNT, &kSynRetries, sizeof kSynRetries) != 0) {
        HUX_LOGW("set syncnt sockopt failed: %d: %s", errno, errnoText().c_str());
    }
    if (android_setsocknetwork(network, fd.get()) != 0) {
        HUX_LOGW("android_setsocknetwork failure: %s", errnoText().c_str());
        return ConnectOutcome::kNoWifiNetwork;
    }
    if (connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
        return ConnectOutcome::kUnreachable;
    }
    HUX_LOGT("connection successful");
    return ConnectOutcome::kConnected;
}

ConnectOutcome connectToServer(const char* name, net_handle_t network) {
    HUX_LOGD("connect test for V4");
    HUX_LOGI("attempting to connect to %s", name);
    const addrinfo hints{.ai_socktype = SOCK_STREAM};
    addrinfo* addresses = nullptr;
    if (const int error =
            android_getaddrinfofornetwork(network, name, kHttpPort, &hints, &addresses)) {
        HUX_LOGW("connect test resolution failed with ret %d %s, server_name =%s", error,
                 gai_strerror(error), name);
        return ConnectOutcome::kUnreachable;
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(addresses, freeaddrinfo);
    for (const addrinfo* address = addresses; address; address = address->ai_next) {
        const ConnectOutcome outcome = connectTo(*address, network);
        if (outcome != ConnectOutcome::kUnreachable) return outcome;
    }
    HUX_LOGI("connect test unsuccessful");
    return ConnectOutcome::kUnreachable;
}

void report(const UniqueFd& eventFd, ConnectOutcome outcome) {
    if (!eventFd) return;
    const ssize_t written = write(eventFd.get(), &outcome, sizeof outcome);
    if (written != sizeof outcome) {
        HUX_LOGW("Error in writing rv: %zd, error: %s", written, errnoText().c_str());
    }
}

}  // namespace

bool BrelUtils::doConnectTest(int eventFd, int family) {
    std::string name = serverName();
    const auto network = name.empty() ? std::nullopt : wifiNetwork();
    if (!network) return false;

    UniqueFd duplicate;
    if (eventFd > 0) {
        duplicate.reset(fcntl(eventFd, F_DUPFD_CLOEXEC, 0));
        if (!duplicate) {
            HUX_LOGE("Could not duplicate the event file: %s", errnoText().c_str());
            return false;
        }
    }
    return startDetached(std::make_unique<ThreadBlock>(
        ThreadBlock{std::move(duplicate), std::move(name), family, *network}));
}

void* BrelUtils::test_connect(void* block) {
    const std::unique_ptr<ThreadBlock> test(static_cast<ThreadBlock*>(block));
    if (!test) {
        HUX_LOGE("Arguments to the thread is NULL.");
    } else if (test->family != AF_INET) {
        HUX_LOGW("Unsupported family");
    } else {
        report(test->eventFd, connectToServer(test->serverName.c_str(), test->network));
    }
    return nullptr;
}
