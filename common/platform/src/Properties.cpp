/*
 * Keeps system properties in a locked process-wide map and copies them into the caller's buffer.
 * The vendor mask is a single integer, so an atomic serves it without the lock.
 */
#include "platform/Properties.h"

#include <atomic>
#include <map>

#include "ProcessWide.h"
#include "StandInPlatform.h"

namespace {

struct Properties {
    // The transparent comparison lets find take a C string without building a std::string.
    std::map<std::string, std::string, std::less<>> values;
};

std::atomic<int> gVendorEnhancedInfo{0};

}  // namespace

int property_get(const char* key, char* value, const char* defaultValue) {
    return standin::ProcessWide<Properties>::with([&](const Properties& properties) {
        std::string_view text = defaultValue ? defaultValue : "";
        const auto found = properties.values.find(key);
        if (found != properties.values.end() && !found->second.empty()) text = found->second;
        // Copied under the lock, since the text may be a view into the map. At most 91 characters
        // fit before the terminator.
        const size_t length = text.copy(value, PROPERTY_VALUE_MAX - 1);
        value[length] = '\0';
        return static_cast<int>(length);
    });
}

int getVendorEnhancedInfo() {
    return gVendorEnhancedInfo;
}

void standin::setProperty(const std::string& key, const std::string& value) {
    ProcessWide<Properties>::with([&](Properties& properties) { properties.values[key] = value; });
}

void standin::setVendorEnhancedInfo(int mask) {
    gVendorEnhancedInfo = mask;
}
