#pragma once
// The coroutine library types under one name for every standard library we build with: the
// standard <coroutine> where the library has it, the older <experimental/coroutine> (the same
// types, in std::experimental) where it has only that, as the web toolchain's library does.

#if __has_include(<coroutine>)
#include <coroutine>
namespace echo::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace echo::coro
#else
#include <experimental/coroutine>
namespace echo::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace echo::coro
#endif
