#pragma once

#include <utility>

#include "OrvCom.h"

// A descriptor's place in the host's loop. Declare it after the UniqueFd that it watches, so that
// the host lets go before the descriptor is closed.
class DescriptorWatch {
public:
    DescriptorWatch() = default;
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;
    ~DescriptorWatch() { reset(); }

    // Replaces any earlier watch. A negative `fd` is not handed to the host.
    void watch(OrvCom& com, int fd, OrvCom::Handler onReadable, void* context,
               OrvComFlags flags = COM_WATCH_READABLE) {
        reset();
        if (fd < 0) return;
        mCom = &com;
        mFd = fd;
        com.addComEventHandler(fd, onReadable, context, nullptr, flags);
    }

    void reset() {
        if (mCom) std::exchange(mCom, nullptr)->removeComEventHandler(mFd);
    }

private:
    OrvCom* mCom = nullptr;
    int mFd = -1;
};
