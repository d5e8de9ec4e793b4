#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "EventDispatcher.h"

// One object's registration of a handler for some events. It removes that object's entries and no
// other's, and must not outlive the dispatcher.
template <typename Event>
class Subscription {
public:
    using Dispatcher = EventDispatcher<Event>;
    using Callback = typename Dispatcher::Callback;

    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    // Registers in the order given, in place of whatever was registered before.
    void subscribe(Dispatcher& dispatcher, std::initializer_list<Event> events, Callback callback,
                   void* user) {
        reset();
        mDispatcher = &dispatcher;
        mEvents = events;
        mCallback = callback;
        mUser = user;
        for (const Event event : events) dispatcher.regEventCallback(event, callback, user);
    }

    void reset() {
        for (const Event event : std::exchange(mEvents, {})) {
            mDispatcher->deregEventCallback(event, mCallback, mUser);
        }
    }

    bool isActive() const { return !mEvents.empty(); }

private:
    Dispatcher* mDispatcher = nullptr;
    std::vector<Event> mEvents;
    Callback mCallback = nullptr;
    void* mUser = nullptr;
};
