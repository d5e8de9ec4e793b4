#include <linux/inet_diag.h>
#include <linux/rtnetlink.h>
#include <netinet/tcp.h>

#include <thread>

#include "BareDump.h"
#include "Comparison.h"
#include "Downloads.h"
#include "Phone.h"
#include "profile/HuxConfigParameters.h"
#include "transport/TQEngine.h"
#include "transport/TQSampling.h"

namespace {

using RealClock = std::chrono::steady_clock;

constexpr int kLinks = 3;  // loopback, Wi-Fi and cellular

// What the sampler asks for, so that the kernel does the same work for both sides.
constexpr inet_diag_req kRequest{.idiag_family = AF_INET,
                                 .idiag_ext = 1 << (INET_DIAG_INFO - 1) |
                                              1 << (INET_DIAG_VEGASINFO - 1) |
                                              1 << (INET_DIAG_CONG - 1),
                                 .idiag_states = (1 << (TCP_CLOSING + 1)) - (1 << TCP_ESTABLISHED)};

// One poll that feeds one estimator, against the dumps that it needs: the sockets' diagnostics, and
// the links for the Wi-Fi's byte counter, which gives the throughput.
//
// A sample is valid if its socket has received within SOCK_ACTIVE_THRESH and has not sent for as
// long. The kernel keeps those times, so they pass for real.
class TcpPoll : public Comparison {
public:
    TcpPoll(const PhoneNetwork& network, int sockets)
        : mSockets(sockets), mDownloads(network, sockets) {
        mPhone.start();
        mPhone.host.wifiUp(Phone::kSsid, Phone::kBssid);
        require(mParameters.parseProfileXML(), "the profile is read");
        mParameters.updateAndsfConfig(Phone::kSsid);
        mEngine = attachEngine(countPass);
        std::this_thread::sleep_for(activeTime() + 100ms);
        receiveData();
        requireEverySocketRecorded();
    }

    Microseconds operation() override {
        // Without this the engine would skip its throughput, and with that a link dump.
        standin::advanceVirtualClock(TQSampling::kPeriod);
        mPasses = 0;
        const Microseconds time = cpuTimeOf([&] { sampler().updateDBDResult(); });
        require(mPasses == 1, "the poll ends in a verdict");
        require(dataAge() < activeTime(), "the downloads are still active");
        return time;
    }

    Microseconds floor() override {
        if (dataAge() > activeTime() / 3) receiveData();
        return cpuTimeOf([&] {
            require(mDump.run() == mSockets, "the dump has every socket");
            require(mLinkDump.run() >= kLinks, "the dump has every link");
        });
    }

private:
    static void countPass(bool pass, void* self) { static_cast<TcpPoll*>(self)->mPasses += pass; }

    TQSampling& sampler() const { return *mPhone.factory->getTransportSampler(); }
    RealClock::duration activeTime() const { return mParameters.tqe().SOCK_ACTIVE_THRESH * 1ms; }
    RealClock::duration dataAge() const { return RealClock::now() - mLastData; }

    void receiveData() {
        mLastData = RealClock::now();
        mDownloads.receive();
    }

    std::unique_ptr<TQEngine> attachEngine(TQEngine::VerdictCallback onVerdict) {
        auto engine = std::make_unique<TQEngine>(onVerdict, this, nullptr, nullptr, mParameters,
                                                 *mPhone.factory->getByteCounter());
        sampler().Attach(engine.get());
        return engine;
    }

    // Only a verbose engine tells what it records, so one listens in for a poll.
    void requireEverySocketRecorded() {
        standin::setProperty(standin::kLoggingProperty, std::to_string(OrvLog::kVerbose));
        const auto witness = attachEngine(nullptr);
        const int records =
            Phone::countLogged("computeTQE: TQ record", [&] { sampler().updateDBDResult(); });
        require(records == mSockets, "every socket is valid and recorded");
    }

    const int mSockets;
    const Downloads mDownloads;
    RealClock::time_point mLastData;
    Phone mPhone;
    HuxConfigParameters mParameters{
        mPhone.host.srm, {}, DeviceFiles::kOperator, nullptr, Phone::kProfile};
    std::unique_ptr<TQEngine> mEngine;
    int mPasses = 0;
    BareDump mDump{NETLINK_SOCK_DIAG, TCPDIAG_GETSOCK, kRequest};
    BareDump mLinkDump{NETLINK_ROUTE, RTM_GETLINK, rtgenmsg{AF_UNSPEC}};
};

}  // namespace

std::unique_ptr<Comparison> compareTcpPoll(const PhoneNetwork& network, int sockets) {
    return std::make_unique<TcpPoll>(network, sockets);
}
