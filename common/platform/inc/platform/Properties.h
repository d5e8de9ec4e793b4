#pragma once

constexpr int PROPERTY_VALUE_MAX = 92;

extern "C" {

// Copies a system property, or `defaultValue` when it is unset or empty, into a buffer of
// PROPERTY_VALUE_MAX bytes. Returns the length of the text.
int property_get(const char* key, char* value, const char* defaultValue);

// A mask of the vendor's framework extensions that this device runs.
int getVendorEnhancedInfo();
}
