#pragma once
// Fills the few C++20 library pieces an older standard library lacks (the browser build's libc++ 13:
// no <coroutine>, only <experimental/coroutine>; no std::make_unique_for_overwrite). Include it in
// place of <coroutine>, or where make_unique_for_overwrite is used. With a complete library every
// branch here compiles to the standard names themselves.
#include <memory>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
// Default-initialised storage: for arrays of trivial types the bytes stay unwritten.
template <class T>
requires(!is_array_v<T>) unique_ptr<T> make_unique_for_overwrite() {
    return unique_ptr<T>(new T);
}
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t size) {
    return unique_ptr<T>(new remove_extent_t<T>[size]);
}
} // namespace std
#endif
