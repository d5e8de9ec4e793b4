/*
 * Formats what happens in a run as lines on standard output. The reporting methods build fields
 * for a program and, where there are any, words for a person, and hand both to print, which adds
 * the time and does nothing once the transcript is closed. The helpers below supply words for
 * reasons and messages, and return an empty string for a value they have no wording for.
 */
#include "Transcript.h"

#include <cstdio>

using std::string;
using std::to_string;

namespace {

string reasonWords(OrvHUXResultReason reason) {
    switch (reason) {
        case REASON_DISCONNECTED:
            return "the Wi-Fi is gone";
        case REASON_LOW_RSSI:
            return "the signal is too weak";
        case REASON_CONGESTED:
            return "the air is congested";
        case REASON_INCONCLUSIVE_RSSI:
            return "the signal is not yet strong enough";
        case REASON_BQE_FAILED:
            return "the backhaul is too slow or does not reach the internet";
        case REASON_TQE_FAILED:
            return "TCP connections are stalling";
        default:
            return "";
    }
}

string accessPointWords(const AccessPointNotice& notice) {
    // Tested first, because a purge concerns all banned access points and not the one in bssid.
    if (notice.cause == WIFI_DISABLE_PURGED) return "forget every banned access point";
    return (notice.disallowed ? "avoid " : "allow ") + string(notice.bssid);
}

string messageWords(const standin::Message& message) {
    switch (message.id) {
        case NOTIFY_ACCESS_POINT_STATE:
            return accessPointWords(message.as<AccessPointNotice>());
        case REQUEST_START_ACTIVE_PROBE: {
            const auto request = message.as<ActiveProbeRequest>();
            return "download " + string(request.sizeMb) + " MB through " + request.bssid;
        }
        case REQUEST_PREFER_NETWORK:
            return message.as<PreferNetworkRequest>().rat == ORV_RAT_WLAN ? "prefer Wi-Fi"
                                                                          : "prefer cellular";
        case REQUEST_CONNECTIVITY_CHECK:
            return "check the internet through " +
                   string(message.as<ConnectivityCheckRequest>().bssid);
        case REQUEST_STOP_ACTIVE_PROBE:
            return "stop the download";
        case REQUEST_POST_FINDINGS: {
            const auto findings = message.as<PostFindingsRequest>();
            return "report " + to_string(findings.throughputKbps) + " kbit/s for " + findings.bssid;
        }
        case NOTIFY_ANDSF_APPLIED:
            return "the operator's new policy is in force";
    }
    // An id without a case gets no words, so its line shows just the number.
    return "";
}

}  // namespace

void Transcript::startClock() {
    // Only the first call sets the start; later ones leave it, so the times never jump back.
    if (!mStart) mStart = standin::timeSinceBoot();
}

void Transcript::command(const string& text) const {
    print("> " + text, "");
}

void Transcript::verdict(const string& profile, const HuxResult& result) const {
    const char* quality = result.quality == WLAN_QUALITY_GOOD ? " good " : " bad ";
    print("verdict " + profile + quality + to_string(result.reason), reasonWords(result.reason));
}

void Transcript::message(const standin::Message& message) const {
    string fields = "message " + to_string(message.id);
    // The network goes into the fields too, so that a program need not read the words to learn it.
    if (message.id == REQUEST_PREFER_NETWORK) {
        fields += " " + to_string(message.as<PreferNetworkRequest>().rat);
    }
    print(fields, messageWords(message));
}

void Transcript::blacklist(const OrvBssidSet& bssids) const {
    string words =
        bssids.empty() ? "the supplicant may use every access point" : "the supplicant avoids";
    for (const string& bssid : bssids) words += " " + bssid;
    print("blacklist " + to_string(bssids.size()), words);
}

void Transcript::print(const string& fields, const string& words) const {
    if (!mOpen) return;
    if (words.empty()) {
        std::printf("%8.3f %s\n", seconds(), fields.c_str());
    } else {
        // The fields are padded to 20 characters so that the words line up; longer fields are not
        // cut. The time takes 8 characters, so 12.5 s is printed as 12.500 after two spaces.
        std::printf("%8.3f %-20s %s\n", seconds(), fields.c_str(), words.c_str());
    }
}

double Transcript::seconds() const {
    const auto now = standin::timeSinceBoot();
    // Before startClock the start is taken to be now, which gives 0.000.
    return std::chrono::duration<double>(now - mStart.value_or(now)).count();
}
