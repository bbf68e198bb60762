#pragma once
// Process-wide events: typed subscriber lists that components join when they become active and
// leave when they become inactive. Raising calls subscribers synchronously, in subscription order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace echo {

/// Handle of one subscription; 0 never names a subscription.
using SubscriptionId = std::uint64_t;

/// A subscriber list for one event with arguments Args (main thread only).
///
/// Rules: Raise calls the subscribers in subscription order. A subscriber added during a raise is not
/// called in that raise (it is in the next one, also in a raise nested inside it). A subscriber that
/// leaves during a raise is not called afterwards, also not by that raise. A subscriber may raise the
/// event again (nested raises see the list as it stands then).
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Adds a subscriber at the end of the list; returns its id for Unsubscribe.
    SubscriptionId Subscribe(Handler handler) {
        const SubscriptionId id = nextId_++;
        entries_.push_back(Entry{id, std::move(handler), true});
        ++live_;
        return id;
    }
    /// Removes a subscriber; unknown or already removed ids are ignored.
    void Unsubscribe(SubscriptionId id) {
        for (auto& entry : entries_) {
            if (entry.id == id && entry.live) {
                entry.live = false;
                --live_;
                break;
            }
        }
        Compact();
    }
    /// Calls every subscriber that was subscribed when the raise began and is still subscribed.
    void Raise(Args... args) {
        ++depth_;
        struct DepthGuard {
            Event* event;
            ~DepthGuard() {
                --event->depth_;
                event->Compact();
            }
        } guard{this};
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            // A deque keeps elements in place when subscribers are added during the call.
            Entry& entry = entries_[i];
            if (entry.live) entry.handler(args...);
        }
    }
    /// Number of current subscribers.
    std::size_t Count() const { return live_; }
    /// Removes every subscriber.
    void Clear() {
        for (auto& entry : entries_) entry.live = false;
        live_ = 0;
        Compact();
    }

private:
    struct Entry {
        SubscriptionId id;
        Handler handler;
        bool live;
    };
    void Compact() {
        if (depth_ > 0 || live_ == entries_.size()) return;
        std::deque<Entry> kept;
        for (auto& entry : entries_) {
            if (entry.live) kept.push_back(std::move(entry));
        }
        entries_.swap(kept);
    }

    std::deque<Entry> entries_;
    std::size_t live_ = 0;
    int depth_ = 0;
    SubscriptionId nextId_ = 1;
};

/// Leaves its event when destroyed (or on Reset); move-only. The event must outlive it.
class ScopedSubscription {
public:
    /// Holds no subscription.
    ScopedSubscription() = default;
    /// Subscribes handler to event and leaves it when this is destroyed.
    template <class... Args, class F>
    ScopedSubscription(Event<Args...>& event, F&& handler) {
        const SubscriptionId id = event.Subscribe(std::forward<F>(handler));
        leave_ = [&event, id] { event.Unsubscribe(id); };
    }
    ScopedSubscription(ScopedSubscription&& other) noexcept : leave_(std::exchange(other.leave_, nullptr)) {}
    ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            leave_ = std::exchange(other.leave_, nullptr);
        }
        return *this;
    }
    ScopedSubscription(const ScopedSubscription&) = delete;
    ScopedSubscription& operator=(const ScopedSubscription&) = delete;
    ~ScopedSubscription() { Reset(); }

    /// Leaves the event now (no effect when holding nothing).
    void Reset() {
        if (leave_) std::exchange(leave_, nullptr)();
    }
    /// True while subscribed.
    bool Active() const { return static_cast<bool>(leave_); }

private:
    std::function<void()> leave_;
};

}  // namespace echo
