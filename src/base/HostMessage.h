#pragma once

#include "OrvMessages.h"

// Logs the message and hands it to the host. `payload` is null for a message that has none.
void sendHostMessage(MessageId id, void* payload = nullptr);

template <typename Payload>
void sendHostMessage(Payload payload) {
    sendHostMessage(Payload::kId, &payload);
}
