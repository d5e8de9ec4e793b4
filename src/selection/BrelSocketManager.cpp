#include "selection/BrelSocketManager.h"

#include <netinet/tcp.h>

#include "base/Callback.h"
#include "base/Text.h"
#include "selection/BrelInterfaceSelection.h"

const char* const PROP_HUX_ANYCONNECT_DENY_TIMEOUT = "persist.vendor.orv.vpn.deny.to";
const char* const DEFAULT_ANYCONNECT_DENY_MSEC = "10000";

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

constexpr std::chrono::seconds kCollectionDelay{30};

// A socket that has yet to connect is in TCP_CLOSE too.
constexpr int kStatesInUse[] = {TCP_ESTABLISHED, TCP_SYN_SENT, TCP_SYN_RECV, TCP_CLOSE, TCP_LISTEN};

bool isClosing(std::optional<int> tcpState) {
    return tcpState && std::ranges::count(kStatesInUse, *tcpState) == 0;
}

}  // namespace

BrelSocketManager::BrelSocketManager(OrvTimer& timer, bool verbose)
    : mDiagnostics(NETLINK_SOCK_DIAG, /*groups=*/0, /*verbose=*/false),
      mVerbose(verbose),
      mCollectionTimer(timer),
      mDenyTimer(timer) {
    if (mVerbose) HUX_LOGD("BrelSocketManager initialization");
    setAnyConnectDenyTime(
        propertyInteger(PROP_HUX_ANYCONNECT_DENY_TIMEOUT, DEFAULT_ANYCONNECT_DENY_MSEC));
}

BrelSocketManager::~BrelSocketManager() = default;

void BrelSocketManager::track(int uid, int pid, int comfd, std::unique_ptr<BrelSocket> socket) {
    if (!socket) {
        HUX_LOGW("socket should not be null");
        return;
    }
    BrelSocket* const key = socket.get();
    mTracked.emplace(key, std::move(socket));
    mIndex.add({uid, pid}, comfd, key);
    if (mVerbose) dumpData();
}

std::vector<BrelSocket*> BrelSocketManager::findSocks(int uid, int pid, int comfd,
                                                      int client_fd_val) const {
    return mIndex.candidatesForClose({uid, pid}, comfd, client_fd_val);
}

BrelSocket* BrelSocketManager::getBrelSocket(int uid, int pid, int app_fd) const {
    return mIndex.find({uid, pid}, app_fd);
}

int BrelSocketManager::verifySockExists(int uid, int pid, int app_fd, int rfd) const {
    const BrelSocket* socket = getBrelSocket(uid, pid, app_fd);
    if (socket && socket->fd() == rfd) HUX_LOGW("Rfd already exists! This should never happen");
    return socket != nullptr;
}

void BrelSocketManager::updateAppSockFd(int uid, int pid, int app_fd, int rfd) {
    if (BrelSocket* socket = getBrelSocket(uid, pid, app_fd)) socket->replaceFd(rfd);
}

void BrelSocketManager::handleHangup(int comfd) {
    if (mIndex.hasConnection(comfd)) {
        for (BrelSocket* socket : mIndex.hangUp(comfd)) mUntracked.insert(mTracked.extract(socket));
        dumpData();
    }
    if (mUntracked.empty()) return;
    HUX_LOGI("handleHangup: there are untracked socks");
    if (mCollectionTimer.isArmed()) return;
    HUX_LOGI("handleHangup: Adding a timed callback for GC!");
    mCollectionTimer.startOnce(kCollectionDelay, gcCallback, this);
}

void BrelSocketManager::handleClose(int uid, int pid, int comfd, int client_fd_val) {
    HUX_LOGI("handleClose: uid: %d, pid: %d, comfd: %d, client_fd_val: %d", uid, pid, comfd,
             client_fd_val);
    const std::vector<BrelSocket*> sockets = findSocks(uid, pid, comfd, client_fd_val);
    HUX_LOGI("handleClose: findSocks returned %zu elements", sockets.size());
    for (BrelSocket* socket : sockets) tryForceClose(socket);
}

bool BrelSocketManager::tryForceClose(BrelSocket* socket) {
    if (!socket) {
        HUX_LOGW("Found null brelsocket");
        return false;
    }
    dumpData();
    if (socket->fd() < 0) {
        HUX_LOGW("tryForceClose: fd = -1");
    } else if (isClosing(socket->tcpState())) {
        socket->shutDown();
    } else {
        socket->setAppFdVal(BrelSocket::kNoAppFd);
        return false;
    }
    release(socket);
    return true;
}

bool BrelSocketManager::tryCloseTracked(BrelSocket* socket) {
    const std::optional<int> state = socket ? socket->tcpState() : std::nullopt;
    if (!state) return false;
    HUX_LOGW("tryCloseTracked: rfd: %d, tcpi state = %d", socket->fd(), *state);
    if (!isClosing(state)) return false;

    // An application that still holds a half-closed socket may have more to send or to read.
    const int appFd = socket->details().appFd;
    if (appFd == BrelSocket::kNoAppFd) socket->shutDown();
    HUX_LOGD("tryCloseTracked: Destroy rfd: %d. App fd: %d", socket->fd(), appFd);
    release(socket);
    return true;
}

void BrelSocketManager::eraseFromMaps(BrelSocket* socket) {
    if (!socket) {
        HUX_LOGE("BrelSocket cannot be null");
    } else if (!mIndex.remove(socket)) {
        HUX_LOGW("in close, should not be here");
    }
}

void BrelSocketManager::purgeUntrackedSocks() {
    HUX_LOGD("purgeUntrackedSocks (): size of untracked sockets:%zu", mUntracked.size());
    for (const auto& [key, socket] : mUntracked) socket->shutDown();
    mUntracked.clear();
}

int BrelSocketManager::gcCallback(void* manager) {
    if (auto* self = callbackOwner<BrelSocketManager>(manager, kLogModule)) {
        self->collect(self->mUntracked, &BrelSocketManager::tryForceClose, "Releasing untracked");
        self->collect(self->mTracked, &BrelSocketManager::tryCloseTracked, "Released tracked");
        self->mCollectionTimer.cancel();
    }
    return OrvTimer::kDone;
}

void BrelSocketManager::UpdateConfig(BrelInterfaceSelection* selection) {
    if (!selection) return;
    for (BrelSocket* socket : snapshotOf(mTracked)) selection->Reselect(socket);
    purgeUntrackedSocks();
    mCollectionTimer.cancel();
}

void BrelSocketManager::setAnyConnectDenyTime(int ms) {
    const int accepted = ms < 0 ? leadingInteger(DEFAULT_ANYCONNECT_DENY_MSEC) : ms;
    if (accepted != ms) {
        HUX_LOGW(
            "Ssl deny time cannot be set to %d. Values must be greater than %d millisec. Using %d",
            ms, 0, accepted);
    }
    mDenyTime = ScopedTimer::Delay(accepted);
}

void BrelSocketManager::anyConnectSockTimerAdd() {
    if (mDenyTimer.isArmed()) {
        HUX_LOGW("Already started timer to temporaily deny AnyConnect SSL sock");
        return;
    }
    mDenyTimer.startOnce(mDenyTime, anyConnectSockTimerExpiredCb, this);
}

int BrelSocketManager::anyConnectSockTimerExpiredCb(void* manager) {
    if (auto* self = callbackOwner<BrelSocketManager>(manager, kLogModule)) {
        self->mAnyConnectAllowed = true;
        self->mDenyTimer.cancel();
    }
    return OrvTimer::kDone;
}

void BrelSocketManager::dumpData() const {
    HUX_LOGD("dumpData(): size of untracked sockets:%zu", mUntracked.size());
    HUX_LOGD("dumpData(): size of tracked sockets:%zu", mTracked.size());
}

void BrelSocketManager::dumpUidPidSocketMap() const {
    mIndex.dumpSocketsByApplication();
}

void BrelSocketManager::dumpUidPidComFdMap() const {
    mIndex.dumpConnectionsByApplication();
}

void BrelSocketManager::dumpComFdSocketMap() const {
    mIndex.dumpSocketsByConnection();
}

void BrelSocketManager::dumpSet(const SocketSet* sockets) {
    if (sockets) SocketIndex::dump(*sockets);
}

void BrelSocketManager::dumpVector(const SocketSet* sockets) {
    dumpSet(sockets);
}

// For a walk whose every step may release the socket that it is at, and no other.
std::vector<BrelSocket*> BrelSocketManager::snapshotOf(const OwnedSockets& sockets) {
    std::vector<BrelSocket*> snapshot;
    snapshot.reserve(sockets.size());
    for (const auto& [key, socket] : sockets) snapshot.push_back(key);
    return snapshot;
}

void BrelSocketManager::collect(const OwnedSockets& sockets, Attempt attempt, const char* outcome) {
    for (BrelSocket* socket : snapshotOf(sockets)) {
        const BrelSocket::Details before = socket->details();
        const int fd = socket->fd();
        if (!(this->*attempt)(socket)) continue;
        HUX_LOGD("%s brelsocket for uid %d pid %d app fd %d rfd %d", outcome, before.uid,
                 before.pid, before.appFd, fd);
    }
}

void BrelSocketManager::release(BrelSocket* socket) {
    if (mUntracked.erase(socket) > 0) return;
    eraseFromMaps(socket);
    mTracked.erase(socket);
}
