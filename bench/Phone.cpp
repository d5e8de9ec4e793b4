#include "Phone.h"

#include "base/BrelUtils.h"
#include "policy/OrvAndsfPolicy.h"

namespace {

std::filesystem::path deviceRoot;

// Lines are formatted and handed over, and the host then spends nothing on them.
void logWarnings() {
    standin::setLogSink(ORV_LOG_WARNING, [](const standin::LogLine&) {});
}

DeviceFiles resetPlatform() {
    std::filesystem::remove_all(deviceRoot);
    standin::setDeviceRoot(deviceRoot);
    standin::useVirtualClock();
    standin::setProperty(standin::kLoggingProperty, "0");
    standin::setProperty(kFeatureProperty, "0");
    logWarnings();
    return DeviceFiles(deviceRoot);
}

}  // namespace

void Phone::useScratchDirectory(const std::filesystem::path& directory) {
    deviceRoot = directory / "device";
}

Phone::Phone(SimulatedWorld::Netlink netlink) : device(resetPlatform()), world(host, netlink) {
    device.installExamples();
}

void Phone::start() {
    // The store outlives a factory, and may still have an earlier phone's file open.
    OrvAndsfPolicy::refreshDatabase();
    factory.reset(init());
    factory->createHux(host.com, host.timer, &host.logBuffer, false);
}

int Phone::countLogged(std::string_view text, const std::function<void()>& work) {
    int count = 0;
    standin::setLogSink(ORV_LOG_TRACE, [&](const standin::LogLine& line) {
        count += line.text.find(text) != std::string::npos;
    });
    work();
    logWarnings();
    return count;
}
