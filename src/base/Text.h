#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

// Fills a fixed field with as much of `text` as fits before a terminator, and zeroes the rest.
inline void copyText(std::span<char> field, std::string_view text) {
    if (field.empty()) return;
    const size_t length = text.copy(field.data(), field.size() - 1);
    std::ranges::fill(field.subspan(length), '\0');
}

// The text in a fixed field of an outside record. One without a terminator is logged and reads as
// empty.
std::string fieldText(std::span<const char> field);

// For a text pointer from outside.
inline const char* textOr(const char* text, const char* whenNull = "") {
    return text ? text : whenNull;
}

inline const char* boolText(bool value) {
    return value ? "true" : "false";
}

// The entry of a table of names for a value that may lie outside it.
template <typename Names, typename Value>
const char* nameIn(const Names& names, Value value, const char* otherwise = "UNKNOWN") {
    const auto index = static_cast<size_t>(value);
    return index < std::size(names) ? names[index] : otherwise;
}

[[gnu::format(printf, 1, 2)]] std::string formatText(const char* format, ...);

// The base for strtol and its kin.
constexpr int kDecimal = 10;

// As atoi, but defined for every text: a number beyond an int's range gives the nearest one.
int leadingInteger(const std::string& text);

// The system's words for errno, which stays as it is. Safe on any thread.
std::string errnoText();
std::string errorText(int error);

// A system property, or `defaultValue` when it is unset.
std::string propertyText(const char* key, const char* defaultValue);
// The leadingInteger of that text.
int propertyInteger(const char* key, const char* defaultValue = "0");
