/*
 * Checks who is called when listeners come, go or dispatch again in the middle of a dispatch.
 * `Publisher` collects the letters of the listeners called, 'b' makes the change under test during
 * the first dispatch, and a second dispatch shows who is left.
 */
#include <gtest/gtest.h>

#include <functional>

#include "EventDispatcher.h"

namespace {

enum Event : int { kOther = -1, kEvent = 1 };

// Listeners are letters. Each adds itself to `calls`, and 'b' then runs `inB` once.
struct Publisher : EventDispatcher<Event> {
    struct Listener {
        Publisher* publisher;
        char name;
    };

    static void onEvent(Event, const void*, void* user) {
        const auto [publisher, name] = *static_cast<Listener*>(user);
        publisher->calls += name;
        // `inB` is emptied before it runs, so a nested dispatch that reaches 'b' again does not
        // start it a second time.
        if (name == 'b' && publisher->inB) std::exchange(publisher->inB, nullptr)(*publisher);
    }

    void add(char name, Event event = kEvent) { regEventCallback(event, onEvent, listener(name)); }
    void remove(char name) { deregEventCallback(kEvent, onEvent, listener(name)); }
    void publish() { dispatchEvent(kEvent, nullptr); }
    // Adding and removing must pass the same user pointer. Map nodes stay in place when others are
    // added, so a letter keeps its address.
    Listener* listener(char name) { return &(listeners[name] = {this, name}); }

    std::map<char, Listener> listeners;
    std::function<void(Publisher&)> inB;
    std::string calls;
};

TEST(EventDispatcher, EveryRemainingListenerIsCalledOnceInOrder) {
    // In "dispatches, then leaves" the outer round gives "ab", the nested one "abc", and the outer
    // one ends with "c", together "ababcc". A listener added during a dispatch is still called in
    // it.
    const struct {
        const char* what;
        std::function<void(Publisher&)> inB;
        const char* firstDispatch;
        const char* secondDispatch;
    } cases[] = {
        {"nothing", [](Publisher&) {}, "abc", "abc"},
        {"removes itself", [](Publisher& p) { p.remove('b'); }, "abc", "ac"},
        {"removes one already called", [](Publisher& p) { p.remove('a'); }, "abc", "bc"},
        {"removes one still to come", [](Publisher& p) { p.remove('c'); }, "ab", "ab"},
        {"adds one", [](Publisher& p) { p.add('d'); }, "abcd", "abcd"},
        {"adds one to another event", [](Publisher& p) { p.add('d', kOther); }, "abc", "abc"},
        {"adds one and removes one", [](Publisher& p) { p.add('d'), p.remove('c'); }, "abd", "abd"},
        {"dispatches, then leaves", [](Publisher& p) { p.publish(), p.remove('b'); }, "ababcc",
         "ac"},
        {"leaves, then dispatches", [](Publisher& p) { p.remove('b'), p.publish(); }, "abacc",
         "ac"},
        {"removes the callback for every user",
         [](Publisher& p) { p.deregEventCallback(kEvent, Publisher::onEvent); }, "ab", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Publisher publisher;
        for (const char name : {'a', 'b', 'c'}) publisher.add(name);
        publisher.inB = test.inB;

        publisher.publish();
        EXPECT_EQ(std::exchange(publisher.calls, ""), test.firstDispatch);
        publisher.publish();
        EXPECT_EQ(publisher.calls, test.secondDispatch);
    }
}

}  // namespace
