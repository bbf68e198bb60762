#pragma once
// Resumable routines: C++20 coroutines that wait on game time, frames or conditions.
//
//   Routine Blink(Light& light) {
//       for (int i = 0; i < 3; ++i) {
//           light.on = !light.on;
//           co_await Seconds(0.25);
//       }
//       co_await FadeOut(light);          // a nested step: continues when FadeOut ends
//       co_await Until([&] { return light.dim; });
//   }
//
// A Routine is lazy: nothing runs until a RoutineRunner starts it (or an outer routine awaits it).
// It owns its coroutine frame; destroying it frees the frame and every nested step inside it.
// Parameters are copied into the frame, but a lambda's captures live in the lambda object: a
// capturing lambda coroutine must outlive its routine (write routines as member functions, or
// pass what they need as parameters).

#include <cstdint>
#include <functional>
#include <utility>
#include "platform/base/coroutine.h"

namespace echo {

class RoutineRunner;

/// What the innermost step of a routine waits for; read by RoutineRunner.
enum class RoutineWait : std::uint8_t {
    None,        ///< not started yet, or running
    NextFrame,   ///< resume in the frame phase of a later frame
    Seconds,     ///< resume in the first frame phase whose game time reaches the deadline
    EndOfFrame,  ///< resume in the next end-of-frame phase
    Until,       ///< resume in the first frame phase where the condition holds
};

/// A coroutine of game steps; move-only; owns its frame (and the frames of nested steps).
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    /// State shared by every step of one routine chain, kept in the outermost promise.
    struct ChainState {
        Handle leaf;  // innermost suspended step, resumed next
        RoutineWait wait = RoutineWait::None;
        bool fresh = false;               // the wait was just set; the runner stamps frame/deadline
        double seconds = 0.0;             // for Seconds: requested length
        double deadline = 0.0;            // for Seconds: game time to reach
        std::uint64_t frame = 0;          // for NextFrame: frame number when the wait began
        std::function<bool()> condition;  // for Until
        bool finished = false;            // the outermost step returned
        bool failed = false;              // some step threw; the chain ends
    };

    struct promise_type {
        ChainState chain;           // used only in the outermost step
        ChainState* root = &chain;  // the chain this step belongs to
        Handle parent;              // the step that awaits this one, if nested

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            coro::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        /// Logs the exception as an error and ends the whole chain.
        void unhandled_exception() noexcept;
    };

    /// An empty routine (does nothing when started or awaited).
    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    /// Frees the frame and, through it, every nested step still alive.
    ~Routine();

    /// True when this holds a coroutine frame.
    bool Valid() const { return static_cast<bool>(handle_); }
    /// True when the routine ran to its end (or failed); an empty routine counts as done.
    bool Done() const;

    /// Awaiter for a nested step: runs the inner routine right away until it first waits; the outer
    /// continues when the inner ends. Awaiting an empty or finished routine continues at once.
    struct NestedAwaiter {
        Handle inner;
        bool await_ready() const noexcept;
        coro::coroutine_handle<> await_suspend(Handle outer) noexcept;
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() & noexcept { return NestedAwaiter{handle_}; }
    NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{handle_}; }

private:
    friend class RoutineRunner;
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

/// Awaitable: waits the given seconds of game time (resumes in the first frame phase at or after
/// the deadline; even 0 waits for the next frame phase).
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Awaitable: resumes in the frame phase of the next frame (never in the frame it was awaited in).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Awaitable: resumes in the end-of-frame phase (this frame's, if that phase has not run yet).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Awaitable: resumes in the first frame phase where condition() is true; checked once per frame
/// phase, starting with the next one. A condition that throws ends the routine with an error log.
struct Until {
    std::function<bool()> condition;
    explicit Until(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

}  // namespace echo
