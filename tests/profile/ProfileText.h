#pragma once

#include <stdexcept>
#include <string>

#include "support/DeviceFiles.h"

// The example operator profile as a text, for changes to its structure. Each one is made at the
// first place that matches, so among the CQE elements in Ostrel's.
class ProfileText {
public:
    explicit ProfileText(const XmlChanges& changes = {})
        : mText(DeviceFiles::profileText("voice", changes)) {}

    const std::string& text() const { return mText; }

    // The whole element whose opening tag begins with "<" and `opening`.
    std::string element(const std::string& opening) const {
        const std::string closing = "</" + opening.substr(0, opening.find(' ')) + '>';
        const size_t start = find('<' + opening);
        return mText.substr(start, find(closing, start) + closing.size() - start);
    }

    // That element, for these access points alone.
    std::string elementFor(const std::string& opening, const std::string& apIds) const {
        std::string copy = element(opening);
        return copy.insert(copy.find('>') + 1, "<apIds Type=\"SSID\">" + apIds + "</apIds>");
    }

    ProfileText& replace(const std::string& from, const std::string& to) {
        mText.replace(find(from), from.size(), to);
        return *this;
    }
    ProfileText& remove(const std::string& opening) { return replace(element(opening), ""); }
    ProfileText& addAfter(const std::string& opening, const std::string& xml) {
        return replace(element(opening), element(opening) + xml);
    }
    ProfileText& repeat(const std::string& opening) { return addAfter(opening, element(opening)); }

private:
    size_t find(const std::string& part, size_t from = 0) const {
        const size_t position = mText.find(part, from);
        if (position == std::string::npos) throw std::runtime_error("no " + part);
        return position;
    }

    std::string mText;
};
