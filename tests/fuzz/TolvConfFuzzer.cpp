#include "SimulatedWorld.h"
#include "fuzz/FuzzTarget.h"
#include "multilink/LinkQualityEstimator.h"

namespace {

constexpr const char* kPath = "/vendor/etc/orv/tolv.conf";
// The host waits for every try that the file asks for, so many of them would look like a hang.
constexpr int kMostTries = 10;

// The input is tolv.conf. If it is valid, the multi-link estimator runs by it. The platform knows
// neither link's network, so each probe fails before it has sent anything.
class TolvConfFuzzer : public FuzzTarget {
public:
    TolvConfFuzzer() : FuzzTarget(CHIPSET_TARSK) {}

private:
    std::vector<Bytes> seeds() override { return {readFile(kPath)}; }

    void run(ByteSpan input) override {
        writeFile(kPath, input);
        const auto config = TolvConfigReader().findandParseConfigFile();
        if (config && config->maxTcpConnects <= kMostTries) estimate();
    }

    void estimate() {
        SimulatedWorld world(host);
        host.associate(kSsid, kBssid);
        _TolvRatInfo secondary{.netHandle = standin::Host::kCellNetwork};
        standin::setField(secondary.v4IfName, standin::Host::kCellInterface);
        standin::setField(secondary.v4Addr, standin::Host::kCellAddress);

        LinkQualityEstimator estimator(host.com, host.timer, host.srm, &host.logBuffer);
        estimator.startLinkQualityEstimator(host.resources.wlan, secondary);
        runFor(5s);
        require(!host.reports.ratios.empty(), "a valid file starts the estimator");
    }
};

}  // namespace

std::unique_ptr<FuzzTarget> makeFuzzTarget() {
    return std::make_unique<TolvConfFuzzer>();
}
