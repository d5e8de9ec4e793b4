#pragma once

#include <optional>
#include <string>
#include <vector>

// The IPv6 addresses of an interface that reach beyond its link, from the kernel's list in /proc
// and as it writes them: 32 hex digits. Nothing when the list cannot be opened.
std::optional<std::vector<std::string>> globalIpv6Addresses(std::string_view ifName);
