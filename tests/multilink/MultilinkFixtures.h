#pragma once

#include <arpa/nameser.h>

#include <map>

#include "StandInHost.h"

constexpr const char* kTolvConfigPath = "/data/tolv/tolv.conf";

// A valid configuration with some values changed. An empty value leaves its key out.
inline std::string tolvConfig(std::map<std::string, std::string> values = {}) {
    values.insert({{"latency_count", "3"},
                   {"latency_threshold", "50"},
                   {"max_tcp_connects", "1"},
                   {"dns_timeout", "2"},
                   {"lqa_update_threshold", "0.05"},
                   {"lqa_update_count_timer", "10000"},
                   {"tolv_http_url", "probe.test"}});
    std::string text;
    for (const auto& [key, value] : values) {
        if (!value.empty()) text += key + ":" + value + "\n";
    }
    return text;
}

// The host's cellular link, as the secondary one.
inline _TolvRatInfo secondaryLink() {
    _TolvRatInfo link{.netHandle = standin::Host::kCellNetwork};
    standin::setField(link.v4Addr, standin::Host::kCellAddress);
    standin::setField(link.v4IfName, standin::Host::kCellInterface);
    return link;
}

// An answer to a question about the name "a", whose records are all for that name.
inline standin::Bytes dnsAnswer(const std::vector<std::pair<ns_type, standin::Bytes>>& records) {
    const auto count = static_cast<uint8_t>(records.size());
    standin::Bytes answer{0, 0, 0x80, 0, 0, 1, 0, count, 0, 0, 0, 0, 1, 'a', 0, 0, 1, 0, 1};
    for (const auto& [type, data] : records) {
        const standin::Bytes header{0xc0, NS_HFIXEDSZ, 0, static_cast<uint8_t>(type),
                                    0,    ns_c_in,     0, 0,
                                    0,    0,           0, static_cast<uint8_t>(data.size())};
        std::ranges::copy(header, std::back_inserter(answer));
        std::ranges::copy(data, std::back_inserter(answer));
    }
    return answer;
}
