#include <net/if.h>

#include <array>

#include "Comparison.h"
#include "Phone.h"
#include "base/BrelUtils.h"
#include "profile/HuxConfigParameters.h"
#include "support/DefaultController.h"
#include "support/PhoneNetwork.h"

namespace {

constexpr uint32_t kWifiMark = PhoneNetwork::kWifiNetId;
// The mark of a new socket, which thus comes from the default network without a further call.
constexpr uint32_t kCellMark = 0;

constexpr int kPort = 443;
constexpr int kApplications = 100;
constexpr int kFirstUid = 10000;

int openSocket() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    require(fd >= 0, "there are descriptors to spare");
    return fd;
}

// Returns -1 for a descriptor that is closed.
int socketOption(int fd, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    getsockopt(fd, SOL_SOCKET, option, &value, &length);
    return value;
}

// Each rule has an IP flow for one port, a time window that is always open, and an order of the two
// links. The last rule is the one for kPort.
std::string flowRules(int count) {
    return "DELETE FROM flowbased; DELETE FROM ip_flows; DELETE FROM routing_criteria;"
           "DELETE FROM time_of_day; DELETE FROM routing_rule;"
           "CREATE TEMP TABLE given AS SELECT " +
           std::to_string(count) + " AS rules, " + std::to_string(kPort) + R"( AS port;
        DELETE FROM isrp WHERE (SELECT rules FROM given) = 0;
        WITH RECURSIVE ids(id) AS (SELECT 1 UNION SELECT id + 1 FROM ids, given WHERE id < rules)
            INSERT INTO flowbased SELECT id, 1, id FROM ids, given WHERE id <= rules;
        INSERT INTO ip_flows (flow_id, AddressType, StartSourcePortNumber, EndSourcePortNumber)
            SELECT flow_id, 'IPv4', port + rules - flow_id, port + rules - flow_id
            FROM flowbased, given;
        INSERT INTO routing_criteria SELECT flow_id, flow_id FROM flowbased;
        INSERT INTO time_of_day SELECT flow_id, 0, 235959, NULL, NULL FROM flowbased;
        INSERT INTO routing_rule SELECT flow_id, 3, NULL, 1 FROM flowbased;
        INSERT INTO routing_rule SELECT flow_id, 1, NULL, 2 FROM flowbased;
    )";
}

// A phone that selects, with both links usable and the Wi-Fi judged good. Sockets are numbered, and
// go to the applications in turn.
class SelectingPhone {
public:
    explicit SelectingPhone(int rules) {
        // Nothing fills a real link, so its bitrate is not judged.
        mPhone.device.writeProfile(Phone::kProfile, {{"BQE_Disabled", true}});
        mPhone.device.writeAndsf(flowRules(rules));
        standin::setProperty(kFeatureProperty, std::to_string(kFeatureSelection));
        mPhone.start();
        require(mParameters.parseProfileXML(), "the profile is read");
        mController =
            wireDefaultController(*mPhone.factory, mPhone.host, Phone::kProfile, &mParameters);
        joinWifi();
    }

    // The library takes `fd` over.
    void select(int fd, int number) {
        const int app = number % kApplications;
        require(mPhone.factory->Select(fd, mLocal, mServer, app, number, kFirstUid + app, app) ==
                    BREL_RET_OK,
                "Select takes the socket");
    }

    // Null when it is not tracked.
    BrelSocket* find(int number) const {
        const int app = number % kApplications;
        return selection().getBrelSocketManager()->getBrelSocket(kFirstUid + app, app, number);
    }

    void requireOnWifi(int number) const {
        const BrelSocket* socket = find(number);
        require(socket && socketOption(socket->fd(), SO_MARK) == kWifiMark,
                "the socket is tracked and marked for the Wi-Fi");
    }

    BrelInterfaceSelection& selection() const { return *mPhone.factory->getInterfaceSelection(); }

private:
    void joinWifi() {
        standin::Host& host = mPhone.host;
        host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT, _FwmarkInfo{ORV_RAT_WLAN, kWifiMark});
        host.raise(SRM_NOTIFY_FWMARK_INFO_EVENT, _FwmarkInfo{ORV_RAT_WWAN, kCellMark});
        host.cellUp(SUBTYPE_LTE);
        host.associate(Phone::kSsid, Phone::kBssid);
        mParameters.updateAndsfConfig(Phone::kSsid);
        host.wifiUp(Phone::kSsid, Phone::kBssid);
        mController->WlanUpInd(if_nametoindex(standin::Host::kWifiInterface));
        require(host.loop.runUntil([&] { return mController->DefaultState() == WLAN_GOOD; }, 1min),
                "the Wi-Fi is judged good");
    }

    Phone mPhone;
    HuxConfigParameters mParameters{
        mPhone.host.srm, {}, DeviceFiles::kOperator, nullptr, Phone::kProfile};
    std::unique_ptr<HuxDefaultController> mController;
    BrelVeshSockAddrUnion mLocal = PhoneNetwork::addressOf("0.0.0.0", 0);
    BrelVeshSockAddrUnion mServer = PhoneNetwork::addressOf(PhoneNetwork::kServer, kPort);
};

// A socket's whole life in the library, against the system calls that it cannot do without.
class SocketLife : public Comparison {
public:
    explicit SocketLife(int rules) : mPhone(rules) {
        const std::string count = std::to_string(rules);
        require(selectLogs("Picking rat of"), "two interfaces are usable");
        if (rules == 0) return;
        require(selectLogs(count + " valid flows from ISRPs") &&
                    selectLogs(count + " valid flows from RC"),
                "every rule is in force");
        require(selectLogs("highest priority flow = {flow_id=" + count), "the last rule decides");
    }

    Microseconds operation() override {
        const Microseconds selecting = cpuTimeOf([&] {
            for (int number = 0; number < kBatch; ++number) mPhone.select(openSocket(), number);
        });
        for (int number = 0; number < kBatch; ++number) mPhone.requireOnWifi(number);
        const Microseconds releasing = cpuTimeOf([&] { mPhone.selection().UpdateConfig(); });
        for (int number = 0; number < kBatch; ++number) {
            require(!mPhone.find(number), "the re-selection releases the socket");
        }
        return (selecting + releasing) / kBatch;
    }

    Microseconds floor() override {
        return meanCpuTimeOf(kBatch, [] {
            const int fd = openSocket();
            require(socketOption(fd, SO_TYPE) == SOCK_STREAM &&
                        socketOption(fd, SO_MARK) == kCellMark &&
                        setsockopt(fd, SOL_SOCKET, SO_MARK, &kWifiMark, sizeof kWifiMark) == 0,
                    "a socket can be marked");
            close(fd);
        });
    }

private:
    static constexpr int kBatch = 100;

    bool selectLogs(const std::string& text) {
        const int lines = Phone::countLogged(text, [&] { mPhone.select(openSocket(), 0); });
        mPhone.selection().UpdateConfig();
        return lines > 0;
    }

    SelectingPhone mPhone;
};

// Select alone among many tracked sockets, against the same among few.
class SelectAtScale : public Comparison {
public:
    Microseconds operation() override { return selectAmong(kMany); }
    Microseconds floor() override { return selectAmong(kFew); }

private:
    static constexpr int kMany = 10'000;
    static constexpr int kFew = 100;
    // Small, so that few stay few.
    static constexpr int kBatch = 20;

    // Each application adds one socket.
    Microseconds selectAmong(int tracked) {
        for (int number = 0; number < tracked; ++number) mPhone.select(openSocket(), number);
        Microseconds time{};
        for (int added = 0; added < kApplications; added += kBatch) {
            time += selectBatch(tracked + added);
        }
        for (int number = 0; number < tracked; ++number) mPhone.requireOnWifi(number);
        mPhone.selection().UpdateConfig();
        return time / kApplications;
    }

    Microseconds selectBatch(int first) {
        std::array<int, kBatch> fds{};
        std::ranges::generate(fds, openSocket);
        const Microseconds time = cpuTimeOf([&] {
            for (int index = 0; index < kBatch; ++index) mPhone.select(fds[index], first + index);
        });
        for (int number = first; number < first + kBatch; ++number) {
            mPhone.requireOnWifi(number);
            mPhone.selection().Reselect(mPhone.find(number));
        }
        return time;
    }

    SelectingPhone mPhone{0};
};

}  // namespace

std::unique_ptr<Comparison> compareSelect(int flowRules) {
    return std::make_unique<SocketLife>(flowRules);
}

std::unique_ptr<Comparison> compareSelectAtScale() {
    return std::make_unique<SelectAtScale>();
}
