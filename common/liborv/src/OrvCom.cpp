#include "OrvCom.h"

#include "StandInHost.h"

using standin::Host;

namespace {

template <typename... Payloads>
constexpr size_t sizeAmong(MessageId id) {
    return ((id == Payloads::kId ? sizeof(Payloads) : 0) + ...);
}

size_t payloadSize(MessageId id) {
    return sizeAmong<AccessPointNotice, ActiveProbeRequest, PreferNetworkRequest,
                     ConnectivityCheckRequest, PostFindingsRequest, AndsfAppliedNotice>(id);
}

void receive(const standin::Message& message) {
    Host& host = Host::current();
    host.reports.messages.push_back(message);
    if (host.onMessage) host.onMessage(message);
}

}  // namespace

void OrvCom::addComEventHandler(int fd, Handler onReadable, void* context, Handler /*onClosed*/,
                                int /*flags*/) {
    Host::current().loop.addDescriptor(fd, onReadable, context);
}

void OrvCom::removeComEventHandler(int fd) {
    Host::current().loop.removeDescriptor(fd);
}

void OrvCom::sendUnsolicitedMsgServer(MessageId id, void* payload) {
    const auto* first = static_cast<const uint8_t*>(payload);
    receive({id, {first, first + payloadSize(id)}});
}

void OrvCom::sendUnsolicitedMsg(int /*fd*/, MessageId id) {
    receive({id, {}});
}
