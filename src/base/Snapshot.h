#pragma once

#include <algorithm>
#include <vector>

// Visits the members that `members` holds now, while `visit` may add or remove any of them. One
// that has left before its turn is skipped, and one that arrives meanwhile is not visited.
template <typename Container, typename Visit>
void forEachRemaining(const Container& members, Visit visit) {
    const std::vector<typename Container::value_type> snapshot(members.begin(), members.end());
    for (const auto& member : snapshot) {
        if constexpr (requires { members.contains(member); }) {
            if (members.contains(member)) visit(member);
        } else {
            if (std::ranges::find(members, member) != members.end()) visit(member);
        }
    }
}
