#pragma once

#include <chrono>

#include "NetlinkBuilder.h"
#include "StandInHost.h"

// The kernel's view of the Wi-Fi: its received-byte counter and its TCP sockets. Nothing moves
// while the Wi-Fi is down.
class SimulatedKernel {
public:
    explicit SimulatedKernel(const standin::Host& host) : mHost(host) {}

    void setTraffic(double bitsPerSecond);
    void setFlows(unsigned healthy, unsigned stalled);

    void setDownloadSpeed(double bitsPerSecond);
    // Replaces the download under way; 0 ends it.
    void setDownload(double bytes);

    standin::Bytes answer(int protocol, std::span<const uint8_t> request);

private:
    bool isWifiUp() const { return mHost.resources.wlan.status == NETWORK_CONNECTED; }
    // Brings the counter up to date, as must happen before any rate changes.
    void receive();
    void addSockets(standin::NetlinkBuilder& reply) const;

    const standin::Host& mHost;
    double mTrafficBps = 0;
    double mDownloadBps = 20'000'000;
    double mBytesToDownload = 0;
    double mReceivedBytes = 0;
    std::chrono::nanoseconds mReceivedUntil = standin::timeSinceBoot();
    unsigned mHealthyFlows = 0;
    unsigned mStalledFlows = 0;
};
