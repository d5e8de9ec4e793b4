#include "OrvDriverInterface.h"

#include "StandInHost.h"

using standin::Bytes;
using standin::Host;

// Lasts from initialize to deInitialize. A record on its way holds it weakly.
struct OrvDriverInterface::Session {
    struct Request {
        std::string ifName;
        size_t size;
    };

    EventCallback callback;
    void* user;
    std::optional<Request> request;
};

namespace {

using Session = OrvDriverInterface::Session;

Bytes readStatistics(const std::string& ifName) {
    const Host::Radio& radio = Host::current().radio;
    return radio.driverAnswers && radio.statistics ? radio.statistics(ifName) : Bytes();
}

// The callback gets no length, so a record that is too short stops here.
bool deliver(const std::shared_ptr<Session>& session, Bytes record, size_t size) {
    if (record.size() < size) return false;
    Host::current().loop.post({}, [weak = std::weak_ptr(session), record]() mutable {
        if (const auto alive = weak.lock()) alive->callback(record.data(), alive->user);
    });
    return true;
}

}  // namespace

OrvDriverInterface::OrvDriverInterface(chipsetType_t /*chipset*/, OrvCom& /*com*/,
                                       bool /*verbose*/) {}

OrvDriverInterface::~OrvDriverInterface() = default;

OrvRetType OrvDriverInterface::initialize(EventCallback callback, void* user,
                                          chipsetType_t /*chipset*/) {
    Host::Radio& radio = Host::current().radio;
    if (!radio.driverAnswers) return ORV_RET_ERROR;
    mSession = std::make_shared<Session>(Session{.callback = callback, .user = user});
    std::erase_if(radio.driverSessions, [](const auto& session) { return session.expired(); });
    radio.driverSessions.push_back(mSession);
    return ORV_RET_OK;
}

void OrvDriverInterface::deInitialize() {
    mSession.reset();
}

OrvRetType OrvDriverInterface::readRSSI(int& rssi, const char* /*ifName*/) {
    const Host::Radio& radio = Host::current().radio;
    if (!mSession || !radio.driverAnswers) return ORV_RET_ERROR;
    rssi = radio.rssi;
    return ORV_RET_OK;
}

OrvRetType OrvDriverInterface::readMacStats(char* buffer, size_t size, const char* ifName) {
    if (!mSession) return ORV_RET_ERROR;
    Bytes record = readStatistics(ifName);
    if (record.empty()) return ORV_RET_ERROR;
    std::memcpy(buffer, record.data(), std::min(size, record.size()));
    if (mSession->callback && !deliver(mSession, std::move(record), size)) return ORV_RET_ERROR;
    return ORV_RET_OK;
}

OrvRetType OrvDriverInterface::setCqeData(char* /*buffer*/, size_t size, const char* ifName) {
    if (!mSession || !mSession->callback) return ORV_RET_ERROR;
    mSession->request = {ifName, size};
    return ORV_RET_OK;
}

void Host::deliverRequestedStatistics() {
    for (const auto& weak : radio.driverSessions) {
        const auto session = weak.lock();
        if (!session || !session->request) continue;
        deliver(session, readStatistics(session->request->ifName), session->request->size);
        session->request.reset();
    }
}

size_t Host::initializedDriverCount() const {
    return std::ranges::count_if(radio.driverSessions,
                                 [](const auto& weak) { return !weak.expired(); });
}
