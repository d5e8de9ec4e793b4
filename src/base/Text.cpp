#include "base/Text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/Log.h"
#include "base/Numbers.h"
#include "platform/Properties.h"

namespace {

constexpr LogModule kLogModule = LogModule::kUtilities;

}  // namespace

std::string fieldText(std::span<const char> field) {
    const auto terminator = std::ranges::find(field, '\0');
    if (terminator == field.end()) {
        HUX_LOGE("refusing an unterminated text field of %zu bytes", field.size());
        return {};
    }
    return {field.begin(), terminator};
}

std::string formatText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text(std::max(std::vsnprintf(nullptr, 0, format, arguments), 0), '\0');
    va_end(arguments);

    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

int leadingInteger(const std::string& text) {
    return saturate<int>(std::strtoll(text.c_str(), nullptr, kDecimal));
}

std::string errnoText() {
    const int error = errno;
    std::string text = errorText(error);
    errno = error;
    return text;
}

std::string errorText(int error) {
    return std::generic_category().message(error);
}

std::string propertyText(const char* key, const char* defaultValue) {
    char value[PROPERTY_VALUE_MAX] = {};
    property_get(key, value, defaultValue);
    return fieldText(value);
}

int propertyInteger(const char* key, const char* defaultValue) {
    return leadingInteger(propertyText(key, defaultValue));
}
