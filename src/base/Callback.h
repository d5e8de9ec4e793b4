#pragma once

#include "base/Log.h"

// What every static handler and timer callback starts with. Both log a null pointer and return it.

// The object behind a callback's user pointer.
template <typename Owner>
Owner* callbackOwner(void* user, LogModule module) {
    if (!user) HUX_LOG_AS(module, ORV_LOG_ERROR, "Invalid CbData received=%p", user);
    return static_cast<Owner*>(user);
}

// The record that comes with an event.
template <typename Data>
const Data* eventData(const void* data, LogModule module) {
    if (!data) HUX_LOG_AS(module, ORV_LOG_ERROR, " event_data is NULL, returning.");
    return static_cast<const Data*>(data);
}
