#include "selection/SocketIndex.h"

#include <algorithm>

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

auto hasAppFd(int appFd) {
    return [=](const BrelSocket* socket) { return socket->details().appFd == appFd; };
}

template <typename Sockets>
std::vector<BrelSocket*> withoutAppFd(const Sockets& sockets) {
    std::vector<BrelSocket*> found;
    std::ranges::copy_if(sockets, std::back_inserter(found), hasAppFd(BrelSocket::kNoAppFd));
    return found;
}

template <typename Sockets>
void dumpEach(const Sockets& sockets) {
    for (const BrelSocket* socket : sockets) socket->Dump();
}

}  // namespace

void SocketIndex::OrderedSockets::insert(BrelSocket* socket) {
    const auto position = std::ranges::lower_bound(mSockets, socket, std::less<>());
    if (position == mSockets.end() || *position != socket) mSockets.insert(position, socket);
}

void SocketIndex::OrderedSockets::erase(BrelSocket* socket) {
    const auto position = std::ranges::lower_bound(mSockets, socket, std::less<>());
    if (position != mSockets.end() && *position == socket) mSockets.erase(position);
}

bool SocketIndex::OrderedSockets::contains(BrelSocket* socket) const {
    return std::ranges::binary_search(mSockets, socket, std::less<>());
}

void SocketIndex::add(AppId app, int comfd, BrelSocket* socket) {
    Application& application = mApplications[app];
    if (application.connections.empty()) {
        HUX_LOGD("new comfd_list for uid_pid_2comfd, comfd = %d", comfd);
    } else {
        HUX_LOGD("inserted comfd to uid_pid_2comfd");
    }
    application.sockets.insert(socket);
    application.connections[comfd].insert(socket);
    mUsers[comfd].insert(app);
    mOwners.emplace(socket, app);
}

bool SocketIndex::remove(BrelSocket* socket) {
    const auto owner = mOwners.extract(socket);
    if (!owner) return false;

    const AppId app = owner.mapped();
    OrderedSockets& sockets = mApplications[app].sockets;
    sockets.erase(socket);
    if (sockets.empty()) {
        forgetApplication(app);
    } else {
        leaveConnection(app, socket);
    }
    return true;
}

std::vector<BrelSocket*> SocketIndex::hangUp(int comfd) {
    std::vector<BrelSocket*> abandoned;
    const auto users = mUsers.extract(comfd);
    if (!users) return abandoned;

    for (const AppId& app : users.mapped()) {
        HUX_LOGD("handleHangup()- UID= %d, PID = %d, comfd = %d", app.first, app.second, comfd);
        Application& application = mApplications[app];
        application.connections.erase(comfd);
        if (!application.connections.empty()) {
            HUX_LOGD("App still has more comfd's");
            continue;
        }
        HUX_LOGD("All comfds are now done for this app. Adding for garbage collection");
        std::ranges::copy(application.sockets, std::back_inserter(abandoned));
        forgetApplication(app);
    }
    return abandoned;
}

BrelSocket* SocketIndex::find(AppId app, int appFd) const {
    const auto application = mApplications.find(app);
    if (application == mApplications.end()) return nullptr;
    const OrderedSockets& sockets = application->second.sockets;
    const auto found = std::ranges::find_if(sockets, hasAppFd(appFd));
    return found == sockets.end() ? nullptr : *found;
}

std::vector<BrelSocket*> SocketIndex::candidatesForClose(AppId app, int comfd, int appFd) const {
    if (!mApplications.contains(app)) {
        HUX_LOGD("findSocks: No such uid pid pair found");
        return {};
    }
    HUX_LOGD("findSocks: uid-pid matched");
    if (BrelSocket* socket = find(app, appFd)) return {socket};

    // A forked child shares its parent's connection, so a close on it reaches the child's too.
    SocketSet ofConnection;
    if (const auto users = mUsers.find(comfd); users != mUsers.end()) {
        for (const AppId& user : users->second) {
            const auto& connections = mApplications.at(user).connections;
            const auto connection = connections.find(comfd);
            if (connection != connections.end()) {
                ofConnection.insert(connection->second.begin(), connection->second.end());
            }
        }
    }
    if (!ofConnection.empty()) {
        HUX_LOGD("findSocks: comfd %d matched", comfd);
        return withoutAppFd(ofConnection);
    }
    HUX_LOGD("findSocks: uid-pid match and client_fd = -1");
    return withoutAppFd(mApplications.at(app).sockets);
}

void SocketIndex::dumpSocketsByApplication() const {
    HUX_LOGD("UID PID SOCKET MAP begin");
    for (const auto& [app, application] : mApplications) {
        HUX_LOGD("MAP DATA uid %d pid %d: ", app.first, app.second);
        dumpEach(application.sockets);
    }
    HUX_LOGD("UID PID SOCKET MAP end");
}

void SocketIndex::dumpConnectionsByApplication() const {
    HUX_LOGD("UID PID COMFD MAP begin");
    for (const auto& [app, application] : mApplications) {
        HUX_LOGD("MAP DATA: uid %d,pid %d ", app.first, app.second);
        for (const auto& [comfd, sockets] : application.connections) HUX_LOGD("comfd = %d ", comfd);
    }
    HUX_LOGD("UID PID COMFD MAP end");
}

void SocketIndex::dumpSocketsByConnection() const {
    HUX_LOGD("COMFD SOCKET MAP begin");
    for (const auto& [comfd, users] : mUsers) {
        HUX_LOGD("MAP DATA comfd: %d", comfd);
        for (const AppId& app : users) dumpEach(mApplications.at(app).connections.at(comfd));
    }
    HUX_LOGD("COMFD SOCKET MAP end");
}

void SocketIndex::dump(const SocketSet& sockets) {
    dumpEach(sockets);
}

void SocketIndex::leaveConnection(AppId app, BrelSocket* socket) {
    auto& connections = mApplications[app].connections;
    const auto connection = std::ranges::find_if(
        connections, [&](const auto& entry) { return entry.second.contains(socket); });
    if (connection == connections.end()) return;

    auto& [comfd, sockets] = *connection;
    sockets.erase(socket);
    // The last connection stays though it is empty: its hang-up gives up the remaining sockets.
    if (!sockets.empty() || connections.size() == 1) return;
    HUX_LOGD("Erasing for comfd = %d in comFd2SocketMap ", comfd);
    forgetUser(comfd, app);
    connections.erase(connection);
}

void SocketIndex::forgetUser(int comfd, AppId app) {
    std::set<AppId>& users = mUsers[comfd];
    users.erase(app);
    if (users.empty()) mUsers.erase(comfd);
}

void SocketIndex::forgetApplication(AppId app) {
    const auto application = mApplications.extract(app);
    for (BrelSocket* socket : application.mapped().sockets) mOwners.erase(socket);
    for (const auto& [comfd, sockets] : application.mapped().connections) forgetUser(comfd, app);
}
