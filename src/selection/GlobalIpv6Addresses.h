#pragma once

#include <optional>
#include <string>
#include <vector>

// The IPv6 addresses of an interface that reach beyond its link, as text, from the kernel's list in
// /proc. Nothing when that cannot be opened.
std::optional<std::vector<std::string>> globalIpv6Addresses(std::string_view ifName);
