#pragma once

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "selection/BrelSocket.h"

// Finds tracked sockets by their application, and by the host's connection to that application. The
// socket manager owns it, and the sockets.
//
// An application is known for as long as it has a socket here, and always has a connection whose
// hang-up will be heard. A connection may serve several applications, since a child inherits it.
class SocketIndex {
public:
    using AppId = std::pair<int, int>;  // uid and pid
    using SocketSet = std::set<BrelSocket*>;

    // Sockets in the order of their addresses, as the walks of the index need them. Kept as a
    // sorted array: a selection adds one among an application's many, and a search in one block of
    // memory costs far less than a walk through a tree's scattered nodes.
    class OrderedSockets {
    public:
        using const_iterator = std::vector<BrelSocket*>::const_iterator;

        void insert(BrelSocket* socket);
        void erase(BrelSocket* socket);
        bool contains(BrelSocket* socket) const;
        bool empty() const { return mSockets.empty(); }
        const_iterator begin() const { return mSockets.begin(); }
        const_iterator end() const { return mSockets.end(); }

    private:
        std::vector<BrelSocket*> mSockets;
    };

    void add(AppId app, int comfd, BrelSocket* socket);
    // Returns whether it was there.
    bool remove(BrelSocket* socket);

    bool hasConnection(int comfd) const { return mUsers.contains(comfd); }
    // Forgets a connection and the applications that had no other. Returns their sockets.
    std::vector<BrelSocket*> hangUp(int comfd);

    BrelSocket* find(AppId app, int appFd) const;
    // The socket with this descriptor or, failing that, those whose descriptor is no longer known.
    std::vector<BrelSocket*> candidatesForClose(AppId app, int comfd, int appFd) const;

    void dumpSocketsByApplication() const;
    void dumpConnectionsByApplication() const;
    void dumpSocketsByConnection() const;
    static void dump(const SocketSet& sockets);

private:
    struct Application {
        // Includes those whose connection has hung up.
        OrderedSockets sockets;
        std::map<int, OrderedSockets> connections;
    };

    void leaveConnection(AppId app, BrelSocket* socket);
    void forgetUser(int comfd, AppId app);
    void forgetApplication(AppId app);

    std::map<AppId, Application> mApplications;
    std::map<int, std::set<AppId>> mUsers;  // by connection
    std::unordered_map<BrelSocket*, AppId> mOwners;
};
