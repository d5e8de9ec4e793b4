#pragma once

#include <functional>

#include "SimulatedWorld.h"
#include "factory/HuxFactory.h"
#include "support/DeviceFiles.h"

// The library in a host on virtual time, with the example files and the log at warning level. One
// lives at a time, and each starts from an empty device root.
class Phone {
public:
    static constexpr const char* kProfile = "voice";
    static constexpr const char* kSsid = "home";
    static constexpr const char* kBssid = "02:00:00:00:00:01";

    // Where device roots are made. Call it first.
    static void useScratchDirectory(const std::filesystem::path& directory);

    explicit Phone(SimulatedWorld::Netlink netlink = SimulatedWorld::Netlink::kRealKernel);

    // Creates the factory, once the files and properties are as they should be.
    void start();

    // How many lines that contain `text` are logged during `work`, at any level.
    static int countLogged(std::string_view text, const std::function<void()>& work);

    const DeviceFiles device;
    standin::Host host;
    SimulatedWorld world;
    std::unique_ptr<HuxFactory> factory;
};
