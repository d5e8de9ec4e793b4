#pragma once

#include <mutex>
#include <utility>

namespace standin {

// Gives `use` the process's one `State` under a lock. The state is never destroyed, because a
// detached thread may still come for it while the process exits.
template <typename State>
class ProcessWide {
public:
    template <typename Use>
    static auto with(Use&& use) {
        ProcessWide& self = instance();
        const std::scoped_lock lock(self.mMutex);
        return std::forward<Use>(use)(self.mState);
    }

private:
    static ProcessWide& instance() {
        static auto* const self = new ProcessWide;
        return *self;
    }

    std::mutex mMutex;
    State mState;
};

}  // namespace standin
