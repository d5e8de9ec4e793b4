#pragma once

#include <chrono>
#include <memory>

#include "SimulatedKernel.h"
#include "SimulatedRadio.h"

// What becomes of an HTTP check.
enum class Internet { kOk, kPortal, kSilent };

// Everything around a standin::Host: the radio, the kernel, and the servers that answer the
// library's requests. Make it before the library's objects, and let it outlive them.
class SimulatedWorld {
public:
    enum class Netlink { kSimulated, kRealKernel };

    static constexpr std::chrono::milliseconds kAnswerDelay{100};

    explicit SimulatedWorld(standin::Host& host, Netlink netlink = Netlink::kSimulated);
    SimulatedWorld(const SimulatedWorld&) = delete;
    SimulatedWorld& operator=(const SimulatedWorld&) = delete;
    ~SimulatedWorld();

    void setRssi(int dbm) { mHost.radio.rssi = dbm; }
    void setAir(Air air) { mRadio.setAir(air); }
    // What the user's own traffic receives over Wi-Fi.
    void setTraffic(double bitsPerSecond) { mKernel.setTraffic(bitsPerSecond); }
    // How many TCP downloads of each kind run over Wi-Fi.
    void setFlows(unsigned healthy, unsigned stalled) { mKernel.setFlows(healthy, stalled); }
    void setInternet(Internet internet) { mInternet = internet; }
    // The speed of a download that the library asks for.
    void setBackhaul(double bitsPerSecond) { mKernel.setDownloadSpeed(bitsPerSecond); }

    // The world takes Host::onMessage for itself, and passes each message on to this.
    std::function<void(const standin::Message&)> onMessage;

private:
    void receive(const standin::Message& message);
    void answerLater(std::function<void()> answer);
    void answerCheck(const ConnectivityCheckRequest& request);
    void answerDownload();

    standin::Host& mHost;
    SimulatedRadio mRadio;
    SimulatedKernel mKernel;
    Internet mInternet = Internet::kOk;
    // Answers on their way hold this weakly, and so end with the world.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>();
};
