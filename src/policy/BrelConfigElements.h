#pragma once

#include <span>

#include "policy/BrelModulesConfigType.h"
#include "policy/XmlDocument.h"

// One element of the policy file. It means the same wherever it stands.
struct BrelConfigElement {
    enum class Kind {
        kContainer,
        kBeeContainer,  // a container that must come before the first RAT element
        kRat,
        kValue,
        kPollValue,  // a value of the enclosing RAT element
    };
    // `poll` is set for a kPollValue.
    using Reader = OrvRetType (*)(const XmlNode* node, BrelConfigParamsType& params,
                                  BrelBeePollParametersType* poll);

    std::string_view name;
    Kind kind = Kind::kContainer;
    Reader read = nullptr;  // for the two kinds of value
};

// Indexed by type number.
std::span<const BrelConfigElement> brelConfigElements();
