/*
 * Runs small functions on real worker threads through RunInBackground and checks what their
 * WorkHandle reports. A test first waits for completion, by polling Done or through the pool's
 * WaitIdle or Shutdown, and only then reads Ok, Error and Result. The cases cover results,
 * exceptions, dropped handles and work refused after shutdown. Most tests build their own pool,
 * with a worker count chosen to suit the check, and the last one uses the overload that takes no
 * pool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/work/work_handle.h"
#include "platform/work/work_pool.h"

namespace echo {
namespace {

// Waits the way a routine does, only faster: checks the flag, yields, checks again. The bound only
// keeps a broken pool from hanging the test run.
template <class T>
bool WaitDone(const WorkHandle<T>& handle) {
    // The steady clock is not moved by changes to the system time, so the bound stays 20 seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!handle.Done()) {
        // Returning false lets the caller's ASSERT_TRUE end the test before it reads a result that
        // is not there.
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(WorkPool, StartsNoThreadBeforeTheFirstItem) {
    WorkPool pool(3);
    EXPECT_EQ(pool.StartedThreads(), 0u);
    auto h = RunInBackground<int>(pool, [] { return 1; });
    // Read without waiting for the item: the first submission itself starts all three threads,
    // even though one would be enough for a single item.
    EXPECT_EQ(pool.StartedThreads(), 3u);
    ASSERT_TRUE(WaitDone(h));
}

TEST(WorkHandle, ResultIsCompleteOnceDone) {
    WorkPool pool(2);
    // A result bigger than a word: a torn publish would show as a short or half-filled vector.
    std::vector<int> input(10000);
    std::iota(input.begin(), input.end(), 0);
    // The input is captured by value, so the worker reads its own copy. Reversing 0..9999 puts
    // 9999 at the front and 0 at the back, which shows that both ends arrived.
    auto h = RunInBackground<std::vector<int>>(pool, [input] {
        std::vector<int> out(input.rbegin(), input.rend());
        return out;
    });
    ASSERT_TRUE(h.Valid());
    ASSERT_TRUE(WaitDone(h));
    EXPECT_TRUE(h.Ok());
    EXPECT_TRUE(h.Error().empty());
    ASSERT_EQ(h.Result().size(), 10000u);
    EXPECT_EQ(h.Result().front(), 9999);
    EXPECT_EQ(h.Result().back(), 0);
}

TEST(WorkHandle, ManyItemsEachDeliverTheirOwnResult) {
    WorkPool pool(2);
    std::vector<WorkHandle<std::string>> handles;
    for (int i = 0; i < 500; ++i) {
        // The index is captured by value because the loop goes on changing it while items are
        // queued or running. With two workers the items may finish out of order, so each handle is
        // checked against its own index.
        handles.push_back(RunInBackground<std::string>(pool, [i] { return "item " + std::to_string(i); }));
    }
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(WaitDone(handles[i]));
        EXPECT_TRUE(handles[i].Ok());
        EXPECT_EQ(handles[i].Result(), "item " + std::to_string(i));
    }
}

TEST(WorkHandle, AThrowingItemStillCompletesWithAnError) {
    struct Case {
        const char* name;
        std::function<int()> fn;
        const char* error;
    };
    // An exception derived from std::exception passes on its what() text, while any other thrown
    // type gets a fixed message.
    const Case cases[] = {
        {"std::exception", []() -> int { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"other throw", []() -> int { throw 42; }, "unknown exception"},
    };
    // With a single worker, the second case and the item after the loop also prove that the thread
    // outlived the earlier throws.
    WorkPool pool(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message logged by an earlier case cannot satisfy this
        // check.
        LogCapture log;
        auto h = RunInBackground<int>(pool, c.fn);
        ASSERT_TRUE(WaitDone(h));
        EXPECT_FALSE(h.Ok());
        EXPECT_EQ(h.Error(), c.error);
        // A failed item leaves the result at its default value, 0 for an int, so Ok must be asked
        // to tell failure from a real 0.
        EXPECT_EQ(h.Result(), 0);
        EXPECT_TRUE(log.Has(std::string("Background work failed: ") + c.error));
    }
    // The worker survives a throwing item.
    auto after = RunInBackground<int>(pool, [] { return 7; });
    ASSERT_TRUE(WaitDone(after));
    EXPECT_EQ(after.Result(), 7);
}

TEST(WorkHandle, DroppedHandleLetsTheItemRunAndFreeItsInputs) {
    WorkPool pool(1);
    auto input = std::make_shared<int>(5);
    std::weak_ptr<int> watch = input;
    std::atomic<bool> ran{false};
    {
        auto h = RunInBackground<int>(pool, [input, &ran] {
            ran.store(true);
            return *input;
        });
        // Gives up the test's own reference, leaving the queued function as the owner of the
        // integer. The weak pointer can then expire only when the pool has destroyed that
        // function.
        input.reset();
    }
    // Also needed for lifetime: the item refers to ran, which is declared after the pool and so is
    // destroyed before it.
    pool.Shutdown();  // runs the queue to its end
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(watch.expired());
}

TEST(WorkPool, WaitIdleReturnsOnceEveryQueuedItemIsDone) {
    WorkPool pool(2);
    pool.WaitIdle();  // nothing queued: returns at once
    std::vector<WorkHandle<int>> handles;
    for (int i = 0; i < 50; ++i) handles.push_back(RunInBackground<int>(pool, [i] { return i * 2; }));
    pool.WaitIdle();
    for (int i = 0; i < 50; ++i) {
        // Done is checked once, with no polling, because WaitIdle has to have covered items still
        // running as well as those still queued.
        ASSERT_TRUE(handles[i].Done()) << i;
        EXPECT_EQ(handles[i].Result(), i * 2);
    }
}

TEST(WorkPool, ShutdownRunsPendingItemsAndRefusesNewOnes) {
    WorkPool pool(1);
    // The first item holds the only worker until released, so the rest are still queued at
    // shutdown.
    std::atomic<bool> release{false};
    // The acquire load pairs with the release store below. Yielding in the loop leaves the
    // processor to other threads while this item holds the worker.
    auto blocker = RunInBackground<int>(pool, [&release] {
        while (!release.load(std::memory_order_acquire)) std::this_thread::yield();
        return 1;
    });
    std::vector<WorkHandle<int>> pending;
    for (int i = 0; i < 20; ++i) pending.push_back(RunInBackground<int>(pool, [i] { return i * 2; }));
    EXPECT_FALSE(pending.back().Done());

    // Shutdown waits for the queue to finish, so it gets its own thread. Called here before the
    // release, it would wait for the blocker while the blocker waited for this thread.
    std::thread stopper([&pool] { pool.Shutdown(); });
    release.store(true, std::memory_order_release);
    stopper.join();

    // No polling is needed: the join shows that Shutdown has returned, and by then every accepted
    // item must be complete.
    ASSERT_TRUE(blocker.Done());
    EXPECT_EQ(blocker.Result(), 1);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(pending[i].Done());
        EXPECT_EQ(pending[i].Result(), i * 2);
    }

    LogCapture log;
    auto late = RunInBackground<int>(pool, [] { return 3; });
    // Refused work is handed back already completed with an error, so a routine polling Done does
    // not wait forever.
    ASSERT_TRUE(late.Done());
    EXPECT_FALSE(late.Ok());
    EXPECT_FALSE(late.Error().empty());
    EXPECT_TRUE(log.HasSubstring("Background work not run"));
    pool.Shutdown();  // a second shutdown is harmless
}

TEST(WorkHandle, SharedPoolRunsItems) {
    auto h = RunInBackground<int>([] { return 40 + 2; });
    ASSERT_TRUE(WaitDone(h));
    EXPECT_EQ(h.Result(), 42);
    // A handle made without any work is never done, so Valid is what tells it apart from work
    // still in progress; WaitDone on it would run to its time limit.
    EXPECT_FALSE(WorkHandle<int>().Done());
    EXPECT_FALSE(WorkHandle<int>().Valid());
}

}  // namespace
}  // namespace echo
