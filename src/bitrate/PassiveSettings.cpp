#include "bitrate/PassiveSettings.h"

#include "base/Numbers.h"
#include "profile/HuxConfigParameters.h"

PassiveSettings PassiveSettings::of(const HuxConfigParameters& params) {
    PassiveSettings settings;
    const auto& entries = params.bqe().BeePollParams;
    if (const auto wlan = entries.find(ORV_RAT_WLAN); wlan != entries.end()) {
        settings.poll = wlan->second;
    }
    BrelInterfaceMgrConfigType interfaceManager;
    params.getIfMgrCfgParameters(interfaceManager);
    settings.durationMillis = interfaceManager.T_passiveBQE * kMillisPerSecond;
    return settings;
}

const char* PassiveSettings::error() const {
    if (!poll) return "Failed to find WLAN entry in the poll parameters configuration";
    if (poll->PollInterval == 0) return "Invalid poll interval in the configuration";
    if (poll->TopN == 0) return "Invalid top N element in the configuration";
    return nullptr;
}
