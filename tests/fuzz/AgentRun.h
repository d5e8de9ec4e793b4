#pragma once

#include <string>

#include "SimulatedWorld.h"
#include "factory/HuxFactory.h"

// The whole library with one started agent in a simulated world, so that the values of a file meet
// the estimators that compute with them. It starts without any history and leaves none.
class AgentRun : private HuxObserver {
public:
    AgentRun(standin::Host& host, const std::string& profile);
    AgentRun(const AgentRun&) = delete;
    AgentRun& operator=(const AgentRun&) = delete;
    ~AgentRun() override;

    // Stalls the downloads, fills the air, weakens the signal and puts up a portal.
    void worsen();

private:
    void update(HuxResult& result) override;

    SimulatedWorld mWorld;
    std::unique_ptr<HuxFactory> mFactory{init()};
    IHuxAgent* mAgent = nullptr;
};
