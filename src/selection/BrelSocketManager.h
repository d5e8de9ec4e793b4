#pragma once

#include <memory>

#include "BrelNetlinkSocket.h"
#include "base/ScopedTimer.h"
#include "selection/Lifetime.h"
#include "selection/SocketIndex.h"

class BrelInterfaceSelection;

HUX_EXPORT extern const char* const PROP_HUX_ANYCONNECT_DENY_TIMEOUT;
HUX_EXPORT extern const char* const DEFAULT_ANYCONNECT_DENY_MSEC;

// Holds every socket that the selection has marked until it can let go of it. The selection owns
// it, and whatever it still holds at its end is closed without a shutdown.
//
// A socket is tracked while its application has a connection to the host ("comfd"), and untracked
// after the last one has hung up. A close or a collection releases only a socket whose connection
// is closing; the others stay until a re-selection.
class HUX_EXPORT BrelSocketManager {
public:
    using SocketSet = SocketIndex::SocketSet;

    BrelSocketManager(OrvTimer& timer, bool verbose);
    ~BrelSocketManager();

    void track(int uid, int pid, int comfd, std::unique_ptr<BrelSocket> socket);
    std::vector<BrelSocket*> findSocks(int uid, int pid, int comfd, int client_fd_val) const;
    BrelSocket* getBrelSocket(int uid, int pid, int app_fd) const;

    // What the host reports and asks.
    int verifySockExists(int uid, int pid, int app_fd, int rfd) const;
    // Takes `rfd` over only if the socket exists.
    void updateAppSockFd(int uid, int pid, int app_fd, int rfd);
    void handleHangup(int comfd);
    void handleClose(int uid, int pid, int comfd, int client_fd_val);

    // Both return whether the socket was released, and with that destroyed. The first is for a
    // socket that its application has let go of, the second for one that it may still use.
    bool tryForceClose(BrelSocket* socket);
    bool tryCloseTracked(BrelSocket* socket);
    void eraseFromMaps(BrelSocket* socket);
    void purgeUntrackedSocks();
    static int gcCallback(void* manager);

    // Has every tracked socket re-selected, and releases every untracked one.
    void UpdateConfig(BrelInterfaceSelection* selection);

    // For a while after a re-selection, a VPN agent's sockets are refused.
    bool isAnyConnectAllowed() const { return mAnyConnectAllowed; }
    void denyAnyConnect() { mAnyConnectAllowed = false; }
    void setAnyConnectDenyTime(int ms);
    void anyConnectSockTimerAdd();
    static int anyConnectSockTimerExpiredCb(void* manager);

    void dumpData() const;
    void dumpUidPidSocketMap() const;
    void dumpUidPidComFdMap() const;
    void dumpComFdSocketMap() const;
    static void dumpSet(const SocketSet* sockets);
    static void dumpVector(const SocketSet* sockets);

    Lifetime& lifetime() { return mLifetime; }

private:
    using OwnedSockets = std::unordered_map<BrelSocket*, std::unique_ptr<BrelSocket>>;
    using Attempt = bool (BrelSocketManager::*)(BrelSocket*);

    static std::vector<BrelSocket*> snapshotOf(const OwnedSockets& sockets);
    void collect(const OwnedSockets& sockets, Attempt attempt, const char* outcome);
    void release(BrelSocket* socket);

    BrelNetlinkSocket mDiagnostics;
    const bool mVerbose;

    OwnedSockets mTracked;
    OwnedSockets mUntracked;
    SocketIndex mIndex;
    ScopedTimer mCollectionTimer;

    bool mAnyConnectAllowed = true;
    ScopedTimer::Delay mDenyTime{};
    ScopedTimer mDenyTimer;

    Lifetime mLifetime;
};
