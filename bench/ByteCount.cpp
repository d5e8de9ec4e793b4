#include <linux/rtnetlink.h>

#include <fstream>

#include "BareDump.h"
#include "Comparison.h"
#include "Phone.h"
#include "base/BrelByteCounter.h"

namespace {

using standin::Host;

constexpr int kCallsPerRound = 20;
constexpr int kLinks = 3;  // loopback, Wi-Fi and cellular

uint32_t bytesReceivedOverWifi() {
    std::ifstream table("/proc/net/dev");
    const std::string label = std::string(Host::kWifiInterface) + ':';
    for (std::string word; table >> word && word != label;) continue;
    uint64_t bytes = 0;
    require(static_cast<bool>(table >> bytes), "the kernel lists the Wi-Fi");
    return static_cast<uint32_t>(bytes);
}

// getByteCount against the link dump that it needs.
class ByteCount : public Comparison {
public:
    ByteCount() { mPhone.start(); }

    Microseconds operation() override {
        BrelByteCounter& counter = *mPhone.factory->getByteCounter();
        uint32_t bytes = 0;
        const Microseconds time = meanCpuTimeOf(kCallsPerRound, [&] {
            require(counter.getByteCount(&bytes, Host::kWifiInterface) == ORV_RET_OK,
                    "getByteCount succeeds");
        });
        const uint32_t before = std::exchange(mKernelCount, bytesReceivedOverWifi());
        require(before <= bytes && bytes <= mKernelCount, "the count is the kernel's");
        return time;
    }

    Microseconds floor() override {
        return meanCpuTimeOf(kCallsPerRound,
                             [&] { require(mDump.run() >= kLinks, "the dump has every link"); });
    }

private:
    Phone mPhone;
    BareDump mDump{NETLINK_ROUTE, RTM_GETLINK, rtgenmsg{AF_UNSPEC}};
    uint32_t mKernelCount = bytesReceivedOverWifi();
};

}  // namespace

std::unique_ptr<Comparison> compareByteCount() {
    return std::make_unique<ByteCount>();
}
