/*
 * Checks that an event calls its subscribers in subscription order and copes with changes made
 * while it is being raised. Subscribers append to a local list, and each test compares that list
 * with the exact calls expected. A handler may subscribe, unsubscribe, clear or raise again from
 * inside a raise.
 */
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace echo {
namespace {

TEST(Event, RaisesInSubscriptionOrderWithArguments) {
    Event<int, const std::string&> event;
    std::vector<std::string> calls;
    event.Subscribe([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    event.Subscribe([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    event.Raise(1, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x"}));
    EXPECT_EQ(event.Count(), 2u);
}

TEST(Event, SubscribeDuringRaiseWaitsForTheNextRaise) {
    Event<> event;
    std::vector<std::string> calls;
    bool added = false;
    event.Subscribe([&] {
        calls.push_back("first");
        // Without this guard each raise would subscribe one more "late" handler.
        if (!added) {
            added = true;
            event.Subscribe([&] { calls.push_back("late"); });
        }
    });
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(Event, LeavingDuringRaiseIsSafeAndSkipsTheLeftOne) {
    Event<> event;
    std::vector<std::string> calls;
    SubscriptionId second = 0;
    // The handler captures its own id by reference while that id is still being initialised. This
    // works because the id is read during Raise, after the assignment.
    SubscriptionId first = event.Subscribe([&] {
        calls.push_back("first");
        event.Unsubscribe(first);   // leaves itself
        event.Unsubscribe(second);  // and a later one
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    event.Subscribe([&] { calls.push_back("third"); });
    event.Raise();
    event.Raise();
    // The first raise gives "first" and "third", the second raise just "third".
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "third"}));
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Event, NestedRaiseAndClearDuringRaise) {
    Event<int> event;
    std::vector<int> calls;
    event.Subscribe([&](int depth) {
        calls.push_back(depth);
        if (depth == 0) event.Raise(1);
    });
    event.Subscribe([&](int depth) {
        calls.push_back(10 + depth);
        if (depth == 0) event.Clear();
    });
    event.Raise(0);
    // The outer raise notes 0, then the nested one runs in full and notes 1 and 11, and the outer
    // one resumes with 10 before clearing.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 11, 10}));
    EXPECT_EQ(event.Count(), 0u);
    event.Raise(0);
    EXPECT_EQ(calls.size(), 4u);
}

TEST(Event, ScopedSubscriptionLeavesOnDestructionAndMove) {
    Event<> event;
    int calls = 0;
    {
        ScopedSubscription sub(event, [&] { ++calls; });
        event.Raise();
        // The move hands over the subscription, so destroying the emptied source must not end it a
        // second time. The raises before and after the move make two calls.
        ScopedSubscription moved = std::move(sub);
        EXPECT_FALSE(sub.Active());
        EXPECT_TRUE(moved.Active());
        event.Raise();
    }
    event.Raise();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(event.Count(), 0u);
}

}  // namespace
}  // namespace echo
