#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/HostCall.h"
#include "base/ScopedTimer.h"

// Deletes objects as soon as none of their operations can be on the stack: at once or, while the
// host is inside a call of ours, on the next turn of its loop. Destruction deletes what is left.
template <typename Object>
class DeferredDeleter {
public:
    void dispose(std::unique_ptr<Object> object, OrvTimer& timer) {
        if (!HostCall::isInProgress()) return object.reset();
        mObjects.push_back(std::move(object));
        mTimer.emplace(timer).startOnce(ScopedTimer::Delay::zero(), flushCb, this);
    }

    void flush() {
        mTimer.reset();
        mObjects.clear();
    }

private:
    static int flushCb(void* deleter) {
        static_cast<DeferredDeleter*>(deleter)->flush();
        return OrvTimer::kDone;
    }

    std::vector<std::unique_ptr<Object>> mObjects;
    std::optional<ScopedTimer> mTimer;
};
