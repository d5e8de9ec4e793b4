/*
 * Sets up the library with one running agent on a healthy link, lets the caller worsen that link,
 * and on destruction removes the agent, then the factory, then the histories they wrote.
 */
#include "fuzz/AgentRun.h"

#include "fuzz/FuzzTarget.h"
#include "platform/Device.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWeakSignal = -68;

void removeHistoryStores() {
    const fs::path andsf = platform::devicePath(DeviceFiles::kAndsfPath);
    for (const fs::path& path : fs::directory_iterator(andsf.parent_path())) {
        // The ANDSF store is spared, as it stays open for the life of the process.
        if (path.extension() == ".db" && path != andsf) fs::remove(path);
    }
}

}  // namespace

AgentRun::AgentRun(standin::Host& host, const std::string& profile) : mWorld(host) {
    mWorld.setFlows(/*healthy=*/2, /*stalled=*/0);
    mFactory->createHux(host.com, host.timer, &host.logBuffer, false);
    mAgent = mFactory->createHuxAgent(profile, host.timer, host.com);
    require(mAgent, "a profile that parses gives an agent");
    mAgent->attach(this);
    mAgent->startController();
}

AgentRun::~AgentRun() {
    mFactory->destroyHuxAgent(mAgent);
    // The factory has to go before the stores are removed, or it could still write to them.
    mFactory.reset();
    removeHistoryStores();
}

void AgentRun::worsen() {
    mWorld.setFlows(/*healthy=*/0, /*stalled=*/2);
    mWorld.setAir(Air::kCongested);
    mWorld.setRssi(kWeakSignal);
    mWorld.setInternet(Internet::kPortal);
}

void AgentRun::update(HuxResult& result) {
    require(result.quality <= WLAN_QUALITY_GOOD, "a verdict is one that the host knows");
}
