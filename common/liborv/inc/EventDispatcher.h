#pragma once

#include <map>
#include <memory>

// Publish and subscribe on one thread. A publisher derives from this and must outlive both its
// listeners' registrations and its own dispatch.
//
// A callback may register, deregister and dispatch freely: every listener that remains is called
// exactly once, in order of registration, including one added by this very dispatch.
template <typename Event>
class EventDispatcher {
public:
    using Callback = void (*)(Event event, const void* data, void* user);

    void regEventCallback(Event event, Callback callback, void* user) {
        mEntries.emplace(event, std::make_unique<cbentry>(cbentry{callback, user, IDLE}));
    }

    // Removes `callback` for every user.
    bool deregEventCallback(Event event, Callback callback) {
        return remove(event, [=](const cbentry& entry) { return entry.cb == callback; });
    }

    // Removes `callback` for this user alone.
    bool deregEventCallback(Event event, Callback callback, void* user) {
        return remove(event, [=](const cbentry& entry) {
            return entry.cb == callback && entry.user == user;
        });
    }

    void dispatchEvent(Event event, const void* data) {
        auto position = mEntries.lower_bound(event);
        while (isAt(position, event)) position = call(position, data);
    }

    size_t listenerCount() const { return mEntries.size(); }

private:
    enum State : int { IDLE, CALLING, DEREGISTERED };

    struct cbentry {
        Callback cb;
        void* user;
        State state;
    };

    using Entries = std::multimap<Event, std::unique_ptr<cbentry>>;
    using Position = typename Entries::iterator;

    bool isAt(Position position, Event event) const {
        return position != mEntries.end() && position->first == event;
    }

    // Returns the next position. Only the outermost call of an entry erases it, which keeps
    // `position` valid whatever the callback does.
    Position call(Position position, const void* data) {
        cbentry& entry = *position->second;
        if (entry.state == DEREGISTERED || !entry.cb) return ++position;

        const bool outermost = entry.state == IDLE;
        entry.state = CALLING;
        entry.cb(position->first, data, entry.user);

        if (!outermost) return ++position;
        if (entry.state == DEREGISTERED) return mEntries.erase(position);
        entry.state = IDLE;
        return ++position;
    }

    template <typename Predicate>
    bool remove(Event event, Predicate matches) {
        for (auto position = mEntries.lower_bound(event); isAt(position, event);) {
            cbentry& entry = *position->second;
            if (matches(entry) && entry.state == IDLE) {
                position = mEntries.erase(position);
                continue;
            }
            if (matches(entry)) entry.state = DEREGISTERED;
            ++position;
        }
        return true;
    }

    Entries mEntries;
};
