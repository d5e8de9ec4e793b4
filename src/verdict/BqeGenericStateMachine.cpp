/*
 * Binds the base detector to a sampler that must exist, since it comes by reference, and makes
 * link the whole of its initialisation.
 */
#include "verdict/BqeGenericStateMachine.h"

BqeGenericStateMachine::BqeGenericStateMachine(const std::string& profile, BQSampling& sampling,
                                               OrvTimer& timer, HuxConfigParameters& parameters)
    : BqeBaseStateMachine(profile, &sampling, timer, parameters) {}

void BqeGenericStateMachine::InitializeLinks(HuxBaseController* controller,
                                             HuxBaseStateMachine* verdict) {
    link(controller, verdict);
}
