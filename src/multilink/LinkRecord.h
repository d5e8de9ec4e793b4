#pragma once

#include <array>
#include <string>

#include "platform/Multinetwork.h"

// The two links of the multi-link feature. The primary one is the Wi-Fi.
constexpr int kPrimaryLink = 0;
constexpr int kSecondaryLink = 1;
constexpr int kLinkCount = 2;

template <typename Value>
using PerLink = std::array<Value, kLinkCount>;

// What the host has said about a link. A text that it has not given is empty.
struct LinkRecord {
    std::string ifName;
    std::string v4Addr;
    std::string v6Addr;
    net_handle_t netHandle = 0;

    bool hasAddress() const { return !v4Addr.empty() || !v6Addr.empty(); }
    bool isComplete() const { return !ifName.empty() && hasAddress(); }
};
