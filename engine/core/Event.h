#pragma once
// A list of callbacks raised together, in the order they subscribed. Subscribing returns a token
// that unsubscribes exactly that callback (callbacks themselves cannot be compared).
//
//   engine::Event<int, int> goldChanged;
//   auto token = goldChanged.Subscribe([](int gold, int oldValue) { ... });
//   goldChanged.Invoke(5, 4);
//   goldChanged.Unsubscribe(token);
//
// A callback may subscribe or unsubscribe others while the event is raised: the callbacks called
// are the ones subscribed when Invoke began, minus any unsubscribed meanwhile.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args> class Event {
public:
    using Callback = std::function<void(Args...)>;
    /// Names one subscription; 0 is never handed out.
    using Token = std::uint64_t;

    /// Adds `callback` at the end of the list.
    Token Subscribe(Callback callback) {
        subscribers.push_back({++lastToken, std::move(callback)});
        return lastToken;
    }
    /// Removes the subscription `token` names; an unknown or spent token does nothing.
    void Unsubscribe(Token token) {
        std::erase_if(subscribers, [token](const Entry& e) { return e.token == token; });
    }
    /// Calls every subscriber in subscription order.
    void Invoke(Args... args) const {
        const std::vector<Entry> calling = subscribers;
        for (const Entry& entry : calling)
            if (IsSubscribed(entry.token)) entry.callback(args...);
    }
    std::size_t SubscriberCount() const { return subscribers.size(); }

private:
    struct Entry {
        Token token;
        Callback callback;
    };
    bool IsSubscribed(Token token) const {
        return std::any_of(subscribers.begin(), subscribers.end(),
                           [token](const Entry& e) { return e.token == token; });
    }
    std::vector<Entry> subscribers;
    Token lastToken = 0;
};

} // namespace engine
