#pragma once
// C++20 coroutines live in <coroutine> on g++ and in <experimental/coroutine> on the web
// toolchain's clang 14 with libc++ 13; everything else names pl::coro.
#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace pl::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace pl::coro
#else
#include <experimental/coroutine>
namespace pl::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace pl::coro
#endif
