#include "Footprint.h"

#include <malloc.h>

#include <cinttypes>
#include <cstdio>

#include "Measurement.h"
#include "Phone.h"
#include "transport/TQSampling.h"

namespace {

constexpr size_t kBytesPerKib = 1024;
constexpr unsigned kHealthyFlows = 5;

constexpr auto kSettle = 1min;
constexpr std::chrono::seconds kChannelPeriod{2};  // CQETimer in the example profile
constexpr uint64_t kSamplesInAnHour = 1h / kChannelPeriod + 1h / TQSampling::kPeriod;

size_t heapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// One agent on a good Wi-Fi that carries a few downloads.
class IdlePhone : HuxObserver {
public:
    explicit IdlePhone(chipsetType_t chipset) {
        standin::Host& host = mPhone.host;
        host.resources.chipset = chipset;
        mPhone.world.setFlows(kHealthyFlows, 0);
        mHeapBefore = heapInUse();
        mPhone.start();
        mAgent = mPhone.factory->createHuxAgent(Phone::kProfile, host.timer, host.com);
        require(mAgent, "an agent is created");
        mAgent->attach(this);
        mAgent->startController();
        host.wifiUp(Phone::kSsid, Phone::kBssid);
    }

    ~IdlePhone() override { mPhone.factory->destroyHuxAgent(mAgent); }

    void leaveWifi() { mPhone.host.wifiDown(); }
    size_t heapHeld() const { return heapInUse() - mHeapBefore; }

    // The time includes the simulated radio and kernel, and the host's loop.
    void reportHour(const char* name, HuxQuality quality, uint64_t samples) {
        standin::EventLoop& loop = mPhone.host.loop;
        loop.runFor(kSettle);
        require(std::exchange(mVerdict, {}).quality == quality, "the verdict has settled");

        const uint64_t before = loop.wakeUps();
        const Microseconds time = cpuTimeOf([&] { loop.runFor(1h); });
        const uint64_t wakeUps = loop.wakeUps() - before;
        std::printf("%s cpu-ms=%.1f wake-ups=%" PRIu64 "\n", name, time / 1ms, wakeUps);
        require(mVerdict == HuxResult{}, "no verdict comes during the hour");
        require(wakeUps == samples, "the phone wakes for each sample and for nothing else");
    }

private:
    void update(HuxResult& result) override { mVerdict = result; }

    Phone mPhone{SimulatedWorld::Netlink::kSimulated};
    size_t mHeapBefore = 0;
    IHuxAgent* mAgent = nullptr;
    HuxResult mVerdict;
};

}  // namespace

void reportFootprint() {
    IdlePhone phone(CHIPSET_TARSK);
    phone.reportHour("hour-wifi-good", WLAN_QUALITY_GOOD, kSamplesInAnHour);
    const size_t heap = phone.heapHeld();
    phone.leaveWifi();
    phone.reportHour("hour-wifi-down", WLAN_QUALITY_BAD, 0);
    std::printf("heap-one-agent kib=%zu\n", heap / kBytesPerKib);
}
