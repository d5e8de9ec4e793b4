#pragma once

#include <set>

#include "OrvSrm.h"
#include "agent/DeferredDeleter.h"
#include "agent/HuxAgent.h"
#include "base/Subscription.h"

// Looks after the agents that the factory has handed to the host, so that an agent and the factory
// may each go at any moment. The factory owns it, and destroys it before the samplers.
class AgentSupervisor {
public:
    AgentSupervisor() = default;
    AgentSupervisor(const AgentSupervisor&) = delete;
    AgentSupervisor& operator=(const AgentSupervisor&) = delete;
    ~AgentSupervisor();

    // The host cannot be asked about the screen, and controllers come and go between its events.
    void followScreen(OrvSrm& srm);
    bool isScreenOn() const { return mScreenOn; }

    void adopt(HuxAgent& agent);
    void forget(HuxAgent& agent) { mAgents.erase(&agent); }
    // Takes the agent back from the host. It falls silent now, and is deleted once that is safe.
    void destroy(IHuxAgent* handle);

private:
    static void screenHandler(SrmEvent event, const void* data, void* supervisor);

    std::set<HuxAgent*> mAgents;
    DeferredDeleter<HuxAgent> mDestroyed;
    bool mScreenOn = true;
    Subscription<SrmEvent> mScreenEvent;
};
