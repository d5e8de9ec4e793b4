/*
 * Wears the library down in three ways: kills in the middle of writes, faults that come and go,
 * and thousands of repeated steps. Endurance supplies the small disk, the policy and the generous
 * server, and its join moves a client from one access point to the next and returns the first
 * verdicts. Tests of socket selection call startSelection first, then pass real sockets through
 * Select and read the mark back. What is checked afterwards is the stores, the log, the verdicts,
 * and the heap and descriptors in use.
 */
#include <malloc.h>
#include <net/if.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cinttypes>
#include <fstream>
#include <random>

#include "base/BrelUtils.h"
#include "base/SqliteStatement.h"
#include "bitrate/BrelBqeBssidHistoryWriter.h"
#include "connectivity/BrelIcdHistoryWriter.h"
#include "profile/HuxConfigParameters.h"
#include "support/DefaultController.h"
#include "support/Exhausted.h"
#include "support/LibraryTest.h"
#include "support/NetworkTest.h"

namespace {

using testing::ElementsAre;
using Netlink = SimulatedWorld::Netlink;

// A sanitizer is slow and has a heap of its own, so it sees a part of each run and no heap figure.
#ifdef HUX_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr const char* kDataDirectory = "/data/vendor/connectivity";
constexpr const char* kIcdStore = "/data/vendor/connectivity/icd_hist.db";
constexpr const char* kBqeStore = "/data/vendor/connectivity/bqe_hist.db";

constexpr double kFastBps = 20'000'000;
constexpr double kSlowBps = 500'000;

constexpr int kComFd = 3;
constexpr int kUid = 10001;
constexpr int kPid = 700;

// The operator wants this port on the Wi-Fi.
constexpr uint16_t kPort = 443;
constexpr const char* kOperatorRule = R"(
    DELETE FROM flowbased;
    INSERT INTO flowbased VALUES (4, 1, 1);
    INSERT INTO ip_flows (flow_id, AddressType, StartSourcePortNumber) VALUES (4, 'IPv4', 443);
    INSERT INTO routing_rule VALUES (4, 3, NULL, 1), (4, 1, NULL, 255);
)";

// Two digits from 10 to 99 keep the BSSID well formed. The names repeat after 90, so access points
// 1 and 91 are both 02:00:00:00:01:11.
std::string bssidOf(int accessPoint) {
    return "02:00:00:00:01:" + std::to_string(10 + accessPoint % 90);
}

// The whole library at feature level 3, with its data on a small disk of its own. It trusts no
// history and its server sets no limits, so every association is tested and written to both stores.
class Endurance : public NetworkTest, public LibraryTest {
protected:
    explicit Endurance(Netlink netlink = Netlink::kSimulated) : LibraryTest(netlink) {
        standin::setProperty(kFeatureProperty, "3");
        world.onMessage = [this](const standin::Message& message) {
            if (message.id != REQUEST_CONNECTIVITY_CHECK) return;
            // The answer comes from the loop after a delay, as a server's would, and not from
            // inside the call that sent the request. The request is copied into the task, because
            // the message may be gone by then.
            host.loop.post(
                SimulatedWorld::kAnswerDelay,
                [this, check = message.as<ConnectivityCheckRequest>()] { liftQuotas(check); });
        };
    }

    // This runs before the base destructor deletes the library, which may still have files open
    // here. A plain unmount would then fail as busy, while a detached one lets go at once. If
    // nothing was mounted, the call fails without effect.
    ~Endurance() override { umount2(pathOf(kDataDirectory).c_str(), MNT_DETACH); }

    void SetUp() override {
        NetworkTest::SetUp();
        // A skip or failure in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (!isIsolated()) return;
        // One megabyte is soon full, which fillDisk depends on. Without this mount it would go on
        // to fill the disk of the machine.
        ASSERT_EQ(mount("data", pathOf(kDataDirectory).c_str(), "tmpfs", 0, "size=1m"), 0);
        device.writeProfile("profile-internet");
        device.writeAndsf(kOperatorRule);
        device.writePolicy({{"T_passiveBQE", 1},
                            {"BQE_validity_short_timer", 0},
                            {"BQE_good_validity", 0},
                            {"BQE_bad_validity", 0},
                            {"ICD_validity_short_timer", 0},
                            {"ICD_High", 1}});
    }

    // Wires the default controller and tells the library which mark belongs to the Wi-Fi and which
    // to the cellular link. It needs the built network, as the interface index comes from the
    // kernel. Without it mController is null, and join leaves out the news for it.
    void startSelection() {
        HuxFactory& factory = start();
        ASSERT_TRUE(mParameters.parseProfileXML());
        mParameters.updateAndsfConfig(kSsid);
        mController = wireDefaultController(factory, host, mProfile, &mParameters);
        mWifiIndex = if_nametoindex(standin::Host::kWifiInterface);
        host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT, _FwmarkInfo{ORV_RAT_WLAN, kWifiNetId});
        host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT, _FwmarkInfo{ORV_RAT_WWAN, kCellNetId});
        host.cellUp(SUBTYPE_LTE);
    }

    // Leaves the current access point, and returns what `client` first hears of the next.
    Verdicts join(Client& client, int accessPoint, double backhaulBps = kFastBps) {
        host.wifiDown();
        // Drops any verdict that the departure caused, so that the wait below ends with one about
        // the new access point. If none comes within kSettle, the result is empty.
        client.take();
        world.setBackhaul(backhaulBps);
        host.wifiUp(kSsid, bssidOf(accessPoint));
        if (mController) mController->WlanUpInd(mWifiIndex);
        host.loop.runUntil([&] { return !client.verdicts.empty(); }, kSettle);
        return client.take();
    }

    // A new socket of the default network, once the library has seen it.
    static UniqueFd selectedSocket(int pid = kPid, int comfd = kComFd) {
        BrelVeshSockAddrUnion local = addressOf("0.0.0.0", 0);
        BrelVeshSockAddrUnion dest = addressOf(kServer, kPort);
        UniqueFd fd(socket(AF_INET, SOCK_STREAM, 0));
        // The socket starts with the cellular mark, so finding the Wi-Fi mark on it later proves
        // that Select changed it. A duplicate descriptor shares the socket, so a mark set through
        // either shows on both.
        EXPECT_EQ(setsockopt(fd.get(), SOL_SOCKET, SO_MARK, &kCellNetId, sizeof kCellNetId), 0);
        init()->Select(dup(fd.get()), local, dest, comfd, fd.get(), kUid, pid);
        return fd;
    }

    static uint32_t markOf(const UniqueFd& fd) {
        // Should getsockopt fail, the result is 0, which is neither network's mark.
        uint32_t mark = 0;
        socklen_t length = sizeof mark;
        getsockopt(fd.get(), SOL_SOCKET, SO_MARK, &mark, &length);
        return mark;
    }

    bool remembers(const char* store, int accessPoint) const {
        return !sql(store, "SELECT * FROM history WHERE BSSID='" + bssidOf(accessPoint) + "'")
                    .empty();
    }

private:
    // The BSSID and transaction of the request are sent back so that the answer can be matched to
    // it. The largest quotas keep a run of thousands of associations from using them up.
    void liftQuotas(const ConnectivityCheckRequest& check) {
        host.raise(SRM_ICD_RESULT_EVENT,
                   OrvSrmIcdResultEventData{.bssid = check.bssid,
                                            .flags = ICD_HAS_ICD_QUOTA | ICD_HAS_BQE_QUOTA,
                                            .transactionId = check.transactionId,
                                            .icdQuota = INT32_MAX,
                                            .bqeQuota = INT32_MAX});
    }

    // Stands before mParameters, which is initialised from it, since members are built in the
    // order of their declaration.
    const std::string mProfile = "voice";
    HuxConfigParameters mParameters{host.srm, {}, DeviceFiles::kOperator, nullptr, mProfile};
    std::unique_ptr<HuxDefaultController> mController;
    unsigned mWifiIndex = 0;
};

// Sudden death

// Only a write changes a file, so a kill just before or just after one stands for all other
// moments.
void dieAtWrite(int moment) {
    // Each write counts down twice, before and after it happens. Moment 1 kills before the first
    // write, 2 just after it, 3 before the second, and 400 after the 200th. The counter is static
    // because a lambda with captures could not become the plain function pointer that SQLite
    // takes.
    static int remaining = moment;
    const auto write = +[](int fd, const void* bytes, size_t count, off64_t offset) {
        if (--remaining == 0) raise(SIGKILL);
        const ssize_t written = pwrite64(fd, bytes, count, offset);
        if (--remaining == 0) raise(SIGKILL);
        return written;
    };
    // The default VFS is shared by the process, so the replacement serves both stores and any
    // other database opened through it. This is why it is installed in the child alone.
    sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
    files->xSetSystemCall(files, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(write));
}

// The parent never starts the library, so each child starts it afresh on whatever the last kill
// left behind. Of each four kills, the first meets no stores and covers their creation, and the
// next three meet the remains of the one before, unfinished journals included.
TEST_F(Endurance, BothStoresAreWholeWheneverTheHostIsKilled) {
    constexpr int kKills = kSanitized ? 20 : 200;
    constexpr int kKillsPerDevice = 4;
    // More than it takes to reach the latest moment.
    constexpr int kAssociations = 20;
    std::uniform_int_distribution<int> moments(1, 400);
    // The seed is fixed, so a failing kill has the same moment when the test is run again.
    std::mt19937 random(kKills);

    for (int kill = 0; kill < kKills && !HasFailure(); ++kill) {
        const int moment = moments(random);
        SCOPED_TRACE(testing::Message() << "kill " << kill << " at moment " << moment);
        if (kill % kKillsPerDevice == 0) {
            for (const char* store : {kIcdStore, kBqeStore}) std::filesystem::remove(pathOf(store));
        }
        // The bitrate store takes one result for each second of the date.
        runFor(1h);
        const pid_t child = fork();
        if (child == 0) {
            standin::setLogSink(ORV_LOG_NOTHING, nullptr);
            dieAtWrite(moment);
            Client& client = addClient();
            for (int count = 0; count < kAssociations; ++count) join(client, kill + count);
            // Getting here means that the moment was never reached. The parent then sees a normal
            // exit instead of SIGKILL and fails, so a kill that did not happen cannot pass for a
            // survived one.
            _exit(EXIT_SUCCESS);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // The library's own writers must be able to open what was left. The single row of server
        // parameters then shows that a kill during creation left the table neither empty nor
        // filled twice.
        EXPECT_TRUE(BrelIcdHistoryWriter().open());
        EXPECT_TRUE(BrelBqeBssidHistoryWriter().open());
        EXPECT_THAT(
            sql(kIcdStore, "PRAGMA integrity_check; SELECT count(*) FROM icd_server_params"),
            ElementsAre("ok", "1"));
        EXPECT_THAT(
            sql(kBqeStore, "PRAGMA integrity_check; SELECT count(*) FROM bqe_server_params"),
            ElementsAre("ok", "1"));
    }
}

// Faults that pass

// Each of these begins a fault under the device's root, and returns what ends it.
using End = std::function<void()>;

// Writes until the stream fails for want of space. Removing the one file gives all of it back.
End fillDisk(const std::string& root) {
    const std::string filler = root + kDataDirectory + "/filler";
    for (std::ofstream file(filler); file;) file << std::string(BUFSIZ, 'x');
    return [=] { std::filesystem::remove(filler); };
}

End exhaustDescriptors(const std::string& /*root*/) {
    // Static, so that the limit outlasts this call and stays until the returned function resets
    // it. With the limit at 3, descriptors already open go on working, but a new one would need a
    // number of 3 or more and is refused.
    static std::optional<Exhausted> limit;
    // Not 0, since poll refuses more descriptors than the limit.
    limit.emplace(RLIMIT_NOFILE, STDERR_FILENO + 1);
    return [] { limit.reset(); };
}

// The open transaction keeps other connections out. Closing the connection rolls it back and frees
// the lock, with nothing changed in the file.
End lockAndsf(const std::string& root) {
    sqlite3* writer = nullptr;
    sqlite3_open((root + DeviceFiles::kAndsfPath).c_str(), &writer);
    sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    return [=] { sqlite3_close(writer); };
}

// The file is overwritten in place, at its old size, so a connection that already has it open
// meets the damage too. The intact bytes travel inside the returned function.
End corruptAndsf(const std::string& root) {
    const std::string path = root + DeviceFiles::kAndsfPath;
    std::ostringstream intact;
    intact << std::ifstream(path).rdbuf();
    std::ofstream(path) << std::string(intact.view().size(), 'x');
    return [=, bytes = intact.str()] { std::ofstream(path) << bytes; };
}

struct Fault {
    const char* name;
    End (*begin)(const std::string& root);
    // The log must hold this text by the end of the fault, and must not gain it again afterwards.
    const char* complaint;
    // If set, the fault is there before the library starts; otherwise it begins after one
    // undisturbed visit.
    bool fromFirstStart = false;
};

// The test names are made from this output, so a fault's name may hold only letters, digits and
// underscores.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

// A host without descriptors could not even load the library.
constexpr Fault kFaults[] = {
    {"FullDisk", fillDisk, "database or disk is full"},
    {"FullDiskFromFirstStart", fillDisk, "database or disk is full", true},
    {"NoDescriptors", exhaustDescriptors, "unable to open database file"},
    {"LockedAndsf", lockAndsf, "database is locked"},
    {"LockedAndsfFromFirstStart", lockAndsf, "database is locked", true},
    {"CorruptAndsf", corruptAndsf, "file is not a database"},
    {"CorruptAndsfFromFirstStart", corruptAndsf, "file is not a database", true},
};

class PassingFault : public Endurance, public testing::WithParamInterface<Fault> {
protected:
    // Joins an access point after other news from the host, and walks to the edge of its range.
    // Returns the changes of verdict.
    Verdicts visit(Client& client, int accessPoint) {
        host.raise(SRM_ANDSF_REPLACED_EVENT);
        host.cellUp(SUBTYPE_LTE);
        // Puts back the verdicts that join took, so that next returns them ahead of those the weak
        // signal brings.
        client.verdicts = join(client, accessPoint);
        world.setRssi(-90);
        Verdicts verdicts = next(client);
        // Repeats carry no change: good, good, weak becomes good, weak. Two visits can then be
        // compared even if one repeated a verdict more often.
        verdicts.erase(std::unique(verdicts.begin(), verdicts.end()), verdicts.end());
        return verdicts;
    }

    void leave() {
        // The Wi-Fi goes down first, so the access point being left is not seen to recover.
        host.wifiDown();
        world.setRssi(-50);
    }
};

// One visit sets the standard, a second under the fault must equal it, and a third follows once
// the fault is over. For a fault from the first start, the standard visit is itself under the
// fault, which is why its verdicts are also compared with fixed ones.
TEST_P(PassingFault, IsLoggedStopsNoVerdictAndLeavesNoTrace) {
    const Fault& fault = GetParam();
    End end = fault.fromFirstStart ? fault.begin(pathOf("")) : nullptr;
    Client& client = addClient();
    startSelection();
    // This also lets UBSan meet each class while it has the descriptor that it needs for that.
    const Verdicts usual = visit(client, 1);
    EXPECT_THAT(usual, ElementsAre(kGood, kWeak));
    EXPECT_EQ(logged(fault.complaint) > 0, fault.fromFirstStart);
    leave();

    if (!fault.fromFirstStart) end = fault.begin(pathOf(""));
    const Verdicts troubled = visit(client, 2);
    end();
    EXPECT_EQ(troubled, usual);
    EXPECT_GT(logged(fault.complaint), 0U);

    clearLog();
    EXPECT_EQ(markOf(selectedSocket()), kWifiNetId) << "weak as it is, by the operator's rule";
    leave();
    // Access point 3 is new here, so its rows in the stores can only have been written after the
    // fault had ended.
    EXPECT_THAT(join(client, 3, kSlowBps), ElementsAre(kSlow));
    EXPECT_TRUE(remembers(kIcdStore, 3));
    EXPECT_TRUE(remembers(kBqeStore, 3));
    EXPECT_EQ(logged(fault.complaint), 0U);
}

INSTANTIATE_TEST_SUITE_P(, PassingFault, testing::ValuesIn(kFaults),
                         testing::PrintToStringParamName());

// Weeks of use

class LongRun : public Endurance {
protected:
    using Endurance::Endurance;

    // Warms up until caches and pools have their size, takes the baseline, then runs `steps` more.
    // The numbers carry on across both parts: with a warm-up of 500, the measured steps begin at
    // 500, so a step may derive its state from its number.
    void expectNoGrowth(int steps, const std::function<void(int)>& step) {
        // This allows for the whole run, not for each step. Over 10,000 steps, a leak of 7 bytes a
        // step comes to 70,000 and exceeds the 65,536 allowed.
        constexpr int64_t kHeapAllowance = 64 * 1024;
        constexpr int kWarmUp = kSanitized ? 100 : 500;
        // What the fixture keeps of the run is not the library's.
        standin::setLogSink(ORV_LOG_NOTHING, nullptr);
        int number = 0;
        const auto run = [&](int count) {
            for (const int end = number + count; number < end && !HasFailure(); ++number) {
                step(number);
                host.reports = {};
            }
        };

        run(kWarmUp);
        const size_t descriptors = openDescriptorCount();
        const int64_t heap = heapInUse();
        run(kSanitized ? steps / 100 : steps);
        const int64_t growth = heapInUse() - heap;

        EXPECT_EQ(openDescriptorCount(), descriptors);
        if (kSanitized) return;
        EXPECT_LT(growth, kHeapAllowance);
        std::printf("the heap of %" PRId64 " bytes grew by %" PRId64 ", with %zu descriptors\n",
                    heap, growth, descriptors);
    }

private:
    static int64_t heapInUse() {
        // Large blocks are mapped on their own and are missing from uordblks, so hblkhd has to be
        // added for a leak of them to show.
        const struct mallinfo2 heap = mallinfo2();
        return static_cast<int64_t>(heap.uordblks + heap.hblkhd);
    }
};

TEST_F(LongRun, AssociationsLeaveNothingBehind) {
    // More than the bitrate history keeps. Each third one is slow.
    constexpr int kAccessPoints = 12;
    host.resources.chipset = CHIPSET_TARSK;
    Client& voice = addClient();
    Client& internet = addClient("profile-internet");
    startSelection();
    world.setFlows(3, 0);

    expectNoGrowth(10'000, [&](int number) {
        // As 12 is a multiple of 3, each access point keeps its speed for the whole run: 0, 3, 6
        // and 9 are slow, the others fast. A count that 3 does not divide would make them
        // alternate.
        const bool slow = number % 3 == 0;
        internet.agent->setBlacklistPermission(BLACKLIST_PERMISSION_ALLOWED);
        EXPECT_THAT(join(voice, number % kAccessPoints, slow ? kSlowBps : kFastBps),
                    ElementsAre(slow ? kSlow : kGood))
            << number;
        runFor(5s);
    });
}

class LongRunOfSockets : public LongRun {
protected:
    LongRunOfSockets() : LongRun(Netlink::kRealKernel) {}

    // Returns when the peer's end of stream has arrived, which may be a little after the peer
    // closed. The limit of 30 seconds is real time, not that of the virtual clock.
    static void awaitPeersClose(int fd) {
        pollfd end{fd, POLLRDHUP};
        ASSERT_EQ(poll(&end, 1, 30'000), 1);
    }
};

TEST_F(LongRunOfSockets, LeavesNothingBehind) {
    constexpr int kSocketsPerApplication = 100;
    // A port may be used again at once.
    onInternet([] { shell("echo 0 > /proc/sys/net/ipv4/tcp_max_tw_buckets"); });
    const UniqueFd listener = listenOn(kServer, kPort);
    const BrelVeshSockAddrUnion server = addressOf(kServer, kPort);
    startSelection();
    HuxFactory& factory = *init();
    host.wifiUp(kSsid, kBssid);

    expectNoGrowth(100'000, [&](int number) {
        // Each hundred sockets share one application. Number 250 belongs to application 2, with
        // pid 702 and comfd 5.
        const int application = number / kSocketsPerApplication;
        const int pid = kPid + application;
        const int comfd = kComFd + application;
        const UniqueFd fd = selectedSocket(pid, comfd);
        ASSERT_EQ(markOf(fd), kWifiNetId);
        ASSERT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server),
                  0);
        UniqueFd served(accept(listener.get(), nullptr, nullptr));

        // Either end may close first, and an application may exit without saying that it has
        // closed.
        const bool applicationFirst = number % 2 == 0;
        // The last socket of an application has an odd number, such as 99, so its close is never
        // reported. The hangup is then all the library hears from the application about it, and
        // the minute that follows gives its timers a chance to run.
        const bool exits = (number + 1) % kSocketsPerApplication == 0;
        if (applicationFirst) factory.handleClose(kUid, pid, comfd, fd.get());
        served.reset();
        awaitPeersClose(fd.get());
        if (exits) {
            factory.handleHangup(comfd);
            runFor(1min);
        } else if (!applicationFirst) {
            factory.handleClose(kUid, pid, comfd, fd.get());
        }
    });
}

}  // namespace
