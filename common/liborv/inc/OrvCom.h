#pragma once

#include "OrvMessages.h"

enum OrvComFlags : int32_t {
    COM_WATCH_READABLE = 1,
    COM_WATCH_INOTIFY = 3,
};

// The host's descriptor loop and its channel to the framework.
class OrvCom {
public:
    using Handler = void (*)(int fd, void* context);

    // `onReadable` runs on the host's thread. The library passes no `onClosed`.
    void addComEventHandler(int fd, Handler onReadable, void* context, Handler onClosed, int flags);
    void removeComEventHandler(int fd);

    // `payload` is the struct of OrvMessages.h that names `id`. It is copied before the call
    // returns.
    static void sendUnsolicitedMsgServer(MessageId id, void* payload);
    static void sendUnsolicitedMsg(int fd, MessageId id);
};
