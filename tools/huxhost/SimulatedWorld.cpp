/*
 * Plays the part of the servers that the library's requests go to. Messages arrive at receive,
 * which starts or stops a download in the simulated kernel and posts answers to the host's loop;
 * an answer comes back as raised events 100 ms later. Each message then goes on to onMessage,
 * whether or not it was handled here.
 */
#include "SimulatedWorld.h"

#include "platform/Device.h"

using namespace std::chrono_literals;
using standin::Host;

namespace {

constexpr double kBytesPerMegabyte = 1024 * 1024;

}  // namespace

SimulatedWorld::SimulatedWorld(Host& host, Netlink netlink)
    : mHost(host), mRadio(host), mKernel(host) {
    host.onMessage = std::bind_front(&SimulatedWorld::receive, this);
    if (netlink == Netlink::kRealKernel) return;
    host.netlink = std::bind_front(&SimulatedKernel::answer, &mKernel);
    standin::simulateInterface(Host::kWifiInterface, Host::kWifiAddress, Host::kWifiPrefixLength);
}

SimulatedWorld::~SimulatedWorld() {
    // Both hooks may be bound to this object or its kernel, and the host outlives them.
    mHost.onMessage = nullptr;
    mHost.netlink = nullptr;
}

void SimulatedWorld::receive(const standin::Message& message) {
    switch (message.id) {
        case REQUEST_CONNECTIVITY_CHECK:
            answerLater(
                [this, check = message.as<ConnectivityCheckRequest>()] { answerCheck(check); });
            break;
        case REQUEST_START_ACTIVE_PROBE:
            // The bytes start to flow now, before the answer. A size of "5" gives 5 * 1,048,576 =
            // 5,242,880 bytes.
            mKernel.setDownload(std::atof(message.as<ActiveProbeRequest>().sizeMb) *
                                kBytesPerMegabyte);
            answerLater([this] { answerDownload(); });
            break;
        case REQUEST_STOP_ACTIVE_PROBE:
            mKernel.setDownload(0);
            break;
        default:
            break;
    }
    if (onMessage) onMessage(message);
}

void SimulatedWorld::answerLater(std::function<void()> answer) {
    // The loop may run after the world is gone. Only the ownership of mAlive counts, not its
    // value: once the world has released it, the answer is dropped before it can use this.
    mHost.loop.post(kAnswerDelay, [alive = std::weak_ptr(mAlive), answer = std::move(answer)] {
        if (!alive.expired()) answer();
    });
}

void SimulatedWorld::answerCheck(const ConnectivityCheckRequest& request) {
    // Silence raises no event at all, a portal raises only the failed HTTP result, and a working
    // internet raises two events, the HTTP result first.
    if (mInternet == Internet::kSilent) return;
    const bool passed = mInternet == Internet::kOk;
    mHost.raise(SRM_ICD_HTTP_RESULT_EVENT,
                OrvSrmIcdHttpResultEventData{passed ? ICD_HTTP_PASSED : ICD_HTTP_FAILED,
                                             request.bssid, request.transactionId});
    if (!passed) return;
    mHost.raise(
        SRM_ICD_RESULT_EVENT,
        OrvSrmIcdResultEventData{.bssid = request.bssid, .transactionId = request.transactionId});
}

// The library times the download from this date less the round trip, which is when it began.
void SimulatedWorld::answerDownload() {
    timespec now{};
    platform::clockGetTime(CLOCK_REALTIME, &now);
    // The date is taken 100 ms after setDownload, so taking off the 100 in jrttMillis leads back
    // to the moment the bytes began.
    mHost.raise(
        SRM_JRTT_RESULT_EVENT,
        OrvSrmJrttResultEventData{.result = JRTT_DOWNLOADING,
                                  .jrttMillis = kAnswerDelay / 1ms,
                                  .getTsSeconds = static_cast<uint32_t>(now.tv_sec),
                                  .getTsMillis = static_cast<uint32_t>(now.tv_nsec * 1ns / 1ms)});
}
