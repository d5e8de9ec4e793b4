#pragma once

#include <functional>
#include <set>
#include <utility>

class LifetimeWatch;

// Tells those who point at an object, and do not own it, that it is about to go. Declare it as the
// object's last member, so that they hear while the others are still whole.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime();

private:
    friend class LifetimeWatch;

    std::set<LifetimeWatch*> mWatches;
};

// The other end of a Lifetime. Either may be destroyed first.
class LifetimeWatch {
public:
    LifetimeWatch() = default;
    LifetimeWatch(const LifetimeWatch&) = delete;
    LifetimeWatch& operator=(const LifetimeWatch&) = delete;
    ~LifetimeWatch() { reset(); }

    // Replaces any earlier watch.
    void watch(Lifetime& lifetime, std::function<void()> onEnd) {
        reset();
        mLifetime = &lifetime;
        mOnEnd = std::move(onEnd);
        lifetime.mWatches.insert(this);
    }

    void reset() {
        if (mLifetime) std::exchange(mLifetime, nullptr)->mWatches.erase(this);
    }

private:
    friend class Lifetime;

    void end() {
        reset();
        std::exchange(mOnEnd, nullptr)();
    }

    Lifetime* mLifetime = nullptr;
    std::function<void()> mOnEnd;
};

inline Lifetime::~Lifetime() {
    while (!mWatches.empty()) (*mWatches.begin())->end();
}
