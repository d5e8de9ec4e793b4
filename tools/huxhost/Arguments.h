/*
 * Turns a line of text into typed values by pulling blank-separated words from a string stream.
 * number() and choice() fetch their text through word(), and either() goes through choice(), so
 * all share one read position. A rejected word is used up too.
 */
#pragma once

#include <charconv>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

// The words of one scenario line, taken in order. A word that is missing or wrong throws
// std::invalid_argument, which calls it by the name given here.
class Arguments {
public:
    explicit Arguments(const std::string& line) : mRest(line) {}

    // Skips blanks first, so trailing spaces do not count as another word.
    bool atEnd() { return (mRest >> std::ws).eof(); }

    std::string word(const std::string& name, size_t longest = std::string::npos) {
        std::string text;
        if (!(mRest >> text)) throw std::invalid_argument("missing " + name);
        if (text.size() > longest) {
            throw std::invalid_argument(name + " is longer than " + std::to_string(longest) +
                                        " characters");
        }
        return text;
    }

    template <typename Number>
    Number number(const std::string& name, long lowest, long highest) {
        const std::string text = word(name);
        const char* end = text.data() + text.size();
        Number value{};
        const auto result = std::from_chars(text.data(), end, value);
        // For "abc" the value stays 0 and may lie in range, so the parse result is checked too.
        // The end pointer rejects "12x", where only 12 is read.
        const bool inRange = value >= lowest && value <= highest;
        if (result.ec == std::errc() && result.ptr == end && inRange) return value;
        throw std::invalid_argument(name + " must be a number from " + std::to_string(lowest) +
                                    " to " + std::to_string(highest) + ", not '" + text + "'");
    }

    template <typename Value>
    Value choice(std::initializer_list<std::pair<const char*, Value>> choices) {
        // The joined names, such as "on|off", also serve as the word's name when it is missing.
        std::string names;
        for (const auto& entry : choices)
            names += (names.empty() ? "" : "|") + std::string(entry.first);
        const std::string text = word(names);
        for (const auto& [name, value] : choices) {
            if (text == name) return value;
        }
        throw std::invalid_argument("expected " + names + ", not '" + text + "'");
    }

    bool either(const char* yes, const char* no) {
        return choice<bool>({{yes, true}, {no, false}});
    }

private:
    std::istringstream mRest;
};
