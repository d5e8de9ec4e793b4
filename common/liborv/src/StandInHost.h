#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "OrvDriverInterface.h"
#include "OrvLog.h"
#include "OrvSrm.h"
#include "OrvWifiMgr.h"
#include "StandInPlatform.h"

namespace standin {

using Bytes = std::vector<uint8_t>;

template <typename Record>
Bytes bytesOf(const Record& record) {
    const auto* first = reinterpret_cast<const uint8_t*>(&record);
    return {first, first + sizeof record};
}

// Fills a text field of a record, cut to fit.
template <size_t N>
void setField(char (&field)[N], std::string_view text) {
    std::ranges::fill(field, '\0');
    text.copy(field, N - 1);
}

struct LogLine {
    OrvLogLevel level;
    int module;
    std::string text;
};

// Lines from `level` up go to `sink`, one at a time, from whichever thread wrote them.
void setLogSink(OrvLogLevel level, std::function<void(const LogLine&)> sink);

// OrvLog::getPropertyValue reads this property or, while it is unset, the environment variable
// ORV_LOGGING, which is already there when the library's static initialisers run.
constexpr const char* kLoggingProperty = "persist.vendor.orv.logging";

struct Message {
    MessageId id;
    Bytes payload;

    template <typename Payload>
    Payload as() const {
        Payload copy;
        std::memcpy(&copy, payload.data(), std::min(payload.size(), sizeof copy));
        return copy;
    }
};

// The daemon behind the classes of liborv: what it knows, what its hardware answers and what the
// library has told it. There is at most one; it must outlive everything made from the library.
class Host {
public:
    static constexpr const char* kWifiInterface = "wlan0";
    static constexpr const char* kWifiAddress = "192.0.2.2";
    static constexpr int kWifiPrefixLength = 24;
    static constexpr net_handle_t kWifiNetwork = 100;
    static constexpr const char* kCellInterface = "rmnet0";
    static constexpr const char* kCellAddress = "198.51.100.2";
    static constexpr net_handle_t kCellNetwork = 101;

    struct Resources {
        bool ready = true;  // otherwise there is no OrvSrm instance
        _Wlan wlan;
        _Wwan wwan;
        std::string wifiInterface = kWifiInterface;
        orv_rat_type defaultNetwork = ORV_RAT_WWAN;
        std::optional<int> interfacesAvailable;  // by default, how many of the two are connected
        std::set<std::string> unselectableInterfaces;
        bool userEnabledHux = true;
        chipsetType_t chipset = CHIPSET_GENERIC;
        std::optional<std::string> chipsetOem = "KIB";
    };

    struct Radio {
        int rssi = -50;  // for the supplicant and the driver alike
        bool supplicantAnswers = true;
        bool driverAnswers = true;
        // The driver's raw MAC statistics for an interface. Unset or empty is a failed read.
        std::function<Bytes(const std::string& ifName)> statistics;
        std::vector<std::weak_ptr<OrvDriverInterface::Session>> driverSessions;
    };

    struct Reports {
        std::vector<Message> messages;
        std::vector<std::string> notes;       // from the LocalLogBuffer, without their dates
        std::vector<OrvBssidSet> blacklists;  // each one that the supplicant accepted
        std::vector<OrvFeatureInfoType> featureStates;
        std::vector<_OrvLqaRatioInfo> ratios;
        std::vector<std::string> preferredInterfaces;
        int defaultNetworkInvalidations = 0;
    };

    // Starts with the Wi-Fi down and the cellular link up on LTE.
    Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();

    static Host* find();
    static Host& current();

    // Each of these updates the daemon's state and then raises the events that go with the change.
    void wifiUp(const std::string& ssid, const std::string& bssid);
    void wifiDown();
    void cellUp(orv_rat_subtype subtype);
    void cellDown();
    void setDefaultNetwork(orv_rat_type rat);
    void setScreen(bool on);
    void setMobileData(bool enabled);
    void setMobileService(bool inService);

    // Fills the Wi-Fi record as wifiUp does, and raises nothing.
    void associate(const std::string& ssid, const std::string& bssid);
    // Raises SRM_WLAN_STATUS_CHANGE_EVENT or SRM_WLAN_FAMILY_STATUS_EVENT from the Wi-Fi record.
    void raiseWifiStatus(SrmEvent event);

    void raise(SrmEvent event) { srm.dispatchEvent(event, nullptr); }
    template <typename Data>
    void raise(SrmEvent event, const Data& data) {
        srm.dispatchEvent(event, &data);
    }

    // Delivers the records that initialised drivers were asked for with setCqeData.
    void deliverRequestedStatistics();
    size_t initializedDriverCount() const;

    EventLoop loop;
    OrvTimer timer;
    OrvCom com;
    OrvSrm srm;
    OrvWifiMgr wifiMgr;
    LocalLogBuffer logBuffer;

    Resources resources;
    Radio radio;
    Reports reports;

    // Each is called after the report was added.
    std::function<void(const Message&)> onMessage;
    std::function<void(const OrvBssidSet&)> onBlacklist;
    std::function<void(const OrvFeatureInfoType&)> onFeatureState;

    // When set, answers netlink requests in the kernel's place with messages laid end to end.
    std::function<Bytes(int protocol, std::span<const uint8_t> request)> netlink;

private:
    void raiseCellChange();
};

}  // namespace standin
