/*
 * Checks when BrelSocketManager lets go of its copies of application descriptors, using real TCP
 * connections over loopback. The fixture connects a socket, hands a duplicate of it to the manager
 * and keeps both ends, so a test can bring the connection into a chosen TCP state and then report
 * closes and hang-ups. Whether the duplicate's number is still open shows whether the manager
 * holds it, and whether the application can still send shows whether the connection was also shut
 * down. Virtual time from the host drives the delayed collection. The last two tests cover the
 * deny time and the recognition of a VPN agent.
 */
#include <fcntl.h>
#include <poll.h>

#include <numeric>

#include "selection/BrelInterfaceSelection.h"
#include "support/HostTest.h"

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr int kUid = 10001;
constexpr int kPid = 700;
constexpr int kOtherPid = 701;

bool isOpen(int fd) {
    // Reading the descriptor flags changes nothing and fails on a number that is not open.
    return fcntl(fd, F_GETFD) != -1;
}

void awaitEvent(const UniqueFd& fd, short event) {
    pollfd wanted{fd.get(), event};
    // The FIN or RST must have arrived before the manager looks at the TCP state. The limit of ten
    // seconds turns a missing event into a failure instead of a hang.
    ASSERT_EQ(poll(&wanted, 1, 10'000), 1);
}

// A TCP connection over loopback, with the library's copy of the application's descriptor.
struct Connection {
    UniqueFd app;
    UniqueFd peer;
    // A bare number, because the manager owns the descriptor. Destroying a Connection closes the
    // two ends but not this copy.
    int copy;

    bool isHeld() const { return isOpen(copy); }

    void peerFinishes() const {
        // Ends only the peer's sending half, which leaves the application in CLOSE_WAIT, still
        // able to send.
        shutdown(peer.get(), SHUT_WR);
        awaitEvent(app, POLLRDHUP);
    }

    void peerResets() {
        // Lingering for zero seconds makes the close send RST instead of FIN, so the application's
        // socket is closed outright and never passes through CLOSE_WAIT.
        const linger abort{1, 0};
        setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        peer.reset();
        awaitEvent(app, POLLHUP);
    }

    // A shutdown through any duplicate affects the shared socket, so this tells a shutdown from a
    // mere close of the copy. MSG_NOSIGNAL turns a broken pipe into an error rather than a fatal
    // signal.
    bool appCanSend() const { return send(app.get(), "x", 1, MSG_NOSIGNAL) == 1; }
};

class SocketManager : public HostTest {
protected:
    SocketManager() {
        socklen_t length = sizeof mServer;
        EXPECT_EQ(bind(mListener.get(), server(), length), 0);
        // The bind used port 0, so the kernel chose a port. This writes it into mServer, from
        // which track() takes the address to connect to.
        EXPECT_EQ(getsockname(mListener.get(), server(), &length), 0);
        EXPECT_EQ(listen(mListener.get(), SOMAXCONN), 0);
    }

    Connection track(int comfd, int appFd, int pid = kPid) {
        UniqueFd app(socket(AF_INET, SOCK_STREAM, 0));
        // The kernel completes the connection in the listener's backlog, so one thread can connect
        // first and accept afterwards.
        EXPECT_EQ(connect(app.get(), server(), sizeof mServer), 0);
        const int copy = copyOf(app);
        manager->track(
            kUid, pid, comfd,
            std::make_unique<BrelSocket>(
                UniqueFd(copy), BrelSocket::Details{.appFd = appFd, .pid = pid, .uid = kUid}));
        return {std::move(app), UniqueFd(accept(mListener.get(), nullptr, nullptr)), copy};
    }

    Connection trackFinished(int comfd, int appFd, int pid = kPid) {
        Connection connection = track(comfd, appFd, pid);
        connection.peerFinishes();
        return connection;
    }

    // No number is given twice, so whether it is open tells whether the library still holds it.
    int copyOf(const UniqueFd& fd) { return fcntl(fd.get(), F_DUPFD, ++mLastCopy); }

    std::vector<int> found(int comfd, int appFd) const {
        std::vector<int> fds;
        for (const BrelSocket* socket : manager->findSocks(kUid, kPid, comfd, appFd)) {
            fds.push_back(socket->fd());
        }
        return fds;
    }

    // Optional, so that a test can end the manager or build another in mid-test.
    std::optional<BrelSocketManager> manager{std::in_place, host.timer, false};

private:
    sockaddr* server() { return reinterpret_cast<sockaddr*>(&mServer); }

    UniqueFd mListener{socket(AF_INET, SOCK_STREAM, 0)};
    sockaddr_in mServer{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    // F_DUPFD takes the lowest free number from its argument upwards. Starting above 100 keeps the
    // copies apart from the low numbers that new sockets receive.
    int mLastCopy = 100;
};

TEST_F(SocketManager, ACloseReleasesOnlyAConnectionThatIsClosing) {
    const Connection finished = trackFinished(3, 10);
    const Connection established = track(3, 11);
    Connection reset = track(3, 12);
    reset.peerResets();

    // The three are in CLOSE_WAIT, ESTABLISHED and CLOSED. Only the first is released, yet the
    // application's number is forgotten for the second as well.
    for (const int appFd : {10, 11, 12}) manager->handleClose(kUid, kPid, 3, appFd);

    EXPECT_FALSE(finished.isHeld());
    EXPECT_FALSE(finished.appCanSend());
    EXPECT_TRUE(established.isHeld());
    EXPECT_TRUE(reset.isHeld());
    EXPECT_EQ(manager->verifySockExists(kUid, kPid, 11, 0), 0) << "the number is free again";

    established.peerFinishes();
    // Number 99 matches nothing, so the search falls back to sockets of connection 3 whose
    // application descriptor is already closed. That gives the established one, now finished, its
    // second chance.
    manager->handleClose(kUid, kPid, 3, 99);
    EXPECT_FALSE(established.isHeld());
    EXPECT_EQ(logged("-> CLOSE_SUCCESS"), 2U);
    EXPECT_EQ(logged("CLOSE_FAILED"), 0U);
}

TEST_F(SocketManager, ACloseLooksByDescriptorThenByConnectionThenByApplication) {
    const Connection open = track(3, 10);
    const Connection closedHere = track(3, BrelSocket::kNoAppFd);
    const Connection closedThere = track(4, BrelSocket::kNoAppFd);
    const Connection foreign = track(5, BrelSocket::kNoAppFd, kOtherPid);
    const Connection childs = track(3, BrelSocket::kNoAppFd, kOtherPid);

    EXPECT_THAT(found(3, 10), ElementsAre(open.copy));
    EXPECT_THAT(found(3, 99), UnorderedElementsAre(closedHere.copy, childs.copy))
        << "a child shares its parent's connection";
    // Connection 6 has no sockets, so the search widens to the closed ones of kPid on its other
    // connections. The foreign one is left out for its pid.
    EXPECT_THAT(found(6, 99), UnorderedElementsAre(closedHere.copy, closedThere.copy));
    // A pid that owns nothing gets nothing, even with a connection and descriptor that exist.
    EXPECT_THAT(manager->findSocks(kUid, 1, 3, 10), testing::IsEmpty());
}

TEST_F(SocketManager, TheLastHangUpHasTheSocketsCollectedThirtySecondsLater) {
    const Connection finished = trackFinished(3, 10);
    const Connection established = track(4, 11);

    manager->handleHangup(3);
    EXPECT_EQ(host.loop.timerCount(), 0U);
    manager->handleHangup(4);
    runFor(29s);
    // A further hang-up must not start the thirty seconds again: 29 and 1 still add up.
    manager->handleHangup(5);
    EXPECT_TRUE(finished.isHeld());
    runFor(1s);

    EXPECT_FALSE(finished.isHeld());
    EXPECT_TRUE(established.isHeld());
    EXPECT_EQ(host.loop.timerCount(), 0U);

    // Unlike the collector, the purge does not spare an established connection, and it shuts it
    // down too.
    manager->purgeUntrackedSocks();
    EXPECT_FALSE(established.isHeld());
    EXPECT_FALSE(established.appCanSend());
}

TEST_F(SocketManager, NothingIsLeftWhateverTheOrderOfClosesAndHangUps) {
    const std::function<void()> steps[] = {
        [&] { manager->handleClose(kUid, kPid, 3, 10); },
        [&] { manager->handleClose(kUid, kPid, 4, 11); },
        [&] { manager->handleHangup(3); },
        [&] { manager->handleHangup(4); },
        [&] { manager->handleHangup(5); },
    };
    std::vector<int> order(std::size(steps));
    std::iota(order.begin(), order.end(), 0);
    // The connections made below are discarded at once, so any number above this one is a copy
    // that the manager kept. Starting from sorted order, the loop visits all 120 permutations.
    // Connection 5 gets no close and depends on the collector.
    const size_t idle = openDescriptorCount();
    do {
        trackFinished(3, 10);
        trackFinished(4, 11);
        trackFinished(5, 12);
        for (const int step : order) steps[step]();
        runFor(30s);
        ASSERT_EQ(openDescriptorCount(), idle) << testing::PrintToString(order);
    } while (std::ranges::next_permutation(order).found);
}

TEST_F(SocketManager, AHangUpCountsForAChildThatHasInheritedTheConnection) {
    const Connection parents = track(3, 10);
    const Connection childs = track(3, 10, kOtherPid);

    // Both processes share connection 3, so one hang-up must cover the sockets of both.
    manager->handleHangup(3);
    manager->purgeUntrackedSocks();

    EXPECT_FALSE(parents.isHeld() || childs.isHeld());
}

TEST_F(SocketManager, AReusedConnectionNumberBelongsToItsNewApplication) {
    trackFinished(3, 10);
    trackFinished(4, 11);
    manager->handleClose(kUid, kPid, 3, 10);
    manager->handleHangup(3);
    const Connection successor = trackFinished(3, 10, kOtherPid);

    // This late close comes from the former application and must not touch the successor on
    // connection 3.
    manager->handleClose(kUid, kPid, 4, 11);
    EXPECT_EQ(manager->verifySockExists(kUid, kOtherPid, 10, 0), 1);
    manager->handleHangup(3);
    runFor(30s);

    EXPECT_FALSE(successor.isHeld());
}

TEST_F(SocketManager, TheCollectorLetsALiveApplicationFinishItsReply) {
    const Connection replying = trackFinished(3, 10);
    const Connection abandoned = trackFinished(3, BrelSocket::kNoAppFd);
    trackFinished(4, 10, kOtherPid);

    // Connection 4 was the only one of kOtherPid, so its hang-up starts the collector although
    // connection 3 is still up. A socket with a live application descriptor is then only closed,
    // one without is also shut down.
    manager->handleHangup(4);
    runFor(30s);

    EXPECT_FALSE(replying.isHeld());
    EXPECT_TRUE(replying.appCanSend());
    EXPECT_FALSE(abandoned.isHeld());
    EXPECT_FALSE(abandoned.appCanSend());
}

TEST_F(SocketManager, ANewDescriptorReplacesTheOldAndTheSameOneChangesNothing) {
    const Connection connection = track(3, 10);
    // The same number comes back, so closing the old descriptor here would close the one just
    // handed in.
    manager->updateAppSockFd(kUid, kPid, 10, connection.copy);
    EXPECT_TRUE(connection.isHeld());

    const int newer = copyOf(connection.app);
    manager->updateAppSockFd(kUid, kPid, 10, newer);
    EXPECT_FALSE(connection.isHeld());
    EXPECT_THAT(found(3, 10), ElementsAre(newer));
}

TEST_F(SocketManager, ItsEndClosesEveryCopyAndLeavesTheConnectionsAlone) {
    const Connection tracked = track(3, 10);
    const Connection untracked = track(4, 10, kOtherPid);
    manager->handleHangup(4);
    setAnyConnectTimer(&*manager);
    // Closing a copy of the object must leave the manager's own descriptor open.
    BrelSocket{*manager->getBrelSocket(kUid, kPid, 10)}.Close(nullptr, "a copy");
    EXPECT_TRUE(tracked.isHeld());

    manager.reset();

    EXPECT_FALSE(tracked.isHeld() || untracked.isHeld());
    EXPECT_TRUE(tracked.appCanSend());
}

TEST_F(SocketManager, AVpnAgentIsDeniedForTheConfiguredTime) {
    // A negative setting falls back to ten seconds.
    for (const auto& [property, time] : {std::pair("2500", 2500ms), std::pair("-5", 10'000ms)}) {
        standin::setProperty(PROP_HUX_ANYCONNECT_DENY_TIMEOUT, property);
        manager.emplace(host.timer, false);
        setAnyConnectTimer(&*manager);
        runFor(time - 1ms);
        // Asking again one millisecond before the end must not extend the time.
        setAnyConnectTimer(&*manager);
        EXPECT_FALSE(manager->isAnyConnectAllowed()) << property;
        runFor(1ms);
        EXPECT_TRUE(manager->isAnyConnectAllowed()) << property;
    }
}

TEST_F(SocketManager, AVpnAgentIsKnownByItsNameAndPort) {
    const auto isAgent = [](const char* name, uint16_t port) {
        BrelSocket::Details details{.appName = name};
        details.dest.v4 = {AF_INET, htons(port)};
        const BrelSocket socket({}, details);
        return checkAnyConnect(&socket);
    };
    EXPECT_TRUE(isAgent("/bin/vpnagentd", 443));
    EXPECT_FALSE(isAgent("/bin/vpnagentd", 80));
    EXPECT_FALSE(isAgent("vpnagent", 443));
    EXPECT_FALSE(isAgent("", 443));
}

}  // namespace
