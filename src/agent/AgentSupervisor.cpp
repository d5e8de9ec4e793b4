/*
 * Keeps the set of agents in the host's hands and follows the screen state for them. Adopting
 * links both ways, through the set and the agent's mSupervisor; destroying shuts an agent down and
 * leaves its deletion to mDestroyed.
 */
#include "agent/AgentSupervisor.h"

#include "base/Callback.h"

AgentSupervisor::~AgentSupervisor() {
    // Deletes the agents still waiting, before the remaining ones are told that the samplers are
    // gone.
    mDestroyed.flush();
    for (HuxAgent* agent : mAgents) agent->onSamplersGone();
}

void AgentSupervisor::followScreen(OrvSrm& srm) {
    mScreenEvent.subscribe(srm, {SRM_SCREEN_STATE_CHANGE_EVENT}, screenHandler, this);
}

void AgentSupervisor::screenHandler(SrmEvent /*event*/, const void* data, void* supervisor) {
    const auto* change = eventData<OrvSrmBackgroundEventData>(data, LogModule::kCore);
    if (change && change->type == BACKGROUND_SCREEN) {
        static_cast<AgentSupervisor*>(supervisor)->mScreenOn = change->state != 0;
    }
}

void AgentSupervisor::adopt(HuxAgent& agent) {
    mAgents.insert(&agent);
    agent.mSupervisor = this;
}

void AgentSupervisor::destroy(IHuxAgent* handle) {
    auto* agent = dynamic_cast<HuxAgent*>(handle);
    // A null handle also ends here, where deleting it does nothing.
    if (!agent) return std::default_delete<IHuxAgent>()(handle);
    // An observer that destroys its agent on a bad verdict hears more of them while that happens.
    if (agent->isShutDown()) return agent->attach(nullptr);
    agent->shutDown();
    mDestroyed.dispose(std::unique_ptr<HuxAgent>(agent), agent->mTimer);
}
