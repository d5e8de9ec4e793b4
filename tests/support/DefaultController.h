#pragma once

#include "StandInHost.h"
#include "factory/HuxFactory.h"
#include "policy/OrvPolicyConfig.h"
#include "selection/BrelInterfaceSelection.h"
#include "selection/HuxDefaultController.h"

// Makes the default controller and hands it to the selection, as a host does after createHux at
// feature level 3. `parameters` must outlive it.
inline std::unique_ptr<HuxDefaultController> wireDefaultController(
    HuxFactory& factory, standin::Host& host, const std::string& profile,
    HuxConfigParameters* parameters) {
    BrelInterfaceSelection* selection = factory.getInterfaceSelection();
    BrelInterfaceManager* interfaces = BrelInterfaceManager::getInstance();
    auto controller = std::make_unique<HuxDefaultController>(
        profile, selection->getBrelSocketManager(), host.timer, interfaces, selection, host.com,
        *factory.getBitrateEstimator(), *factory.getChannelSampler(),
        *factory.getTransportSampler(), *factory.getByteCounter(), host.srm, parameters);
    controller->InitializeLinks();
    interfaces->InitializeLinks(controller.get(), OrvPolicyConfig::getSharedInstance());
    return controller;
}
