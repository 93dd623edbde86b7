#pragma once
// Fills the few C++20 library pieces an older standard library lacks (the browser build's libc++:
// no <coroutine>, only <experimental/coroutine>; no std::make_unique_for_overwrite, no
// std::atomic_ref, no floating-point from_chars/to_chars). Include it in place of <coroutine>, or
// where one of the others is used. With a complete library every branch here compiles to the
// standard names themselves.
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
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

#if !defined(__cpp_lib_atomic_ref)
namespace std {
// The operations the game uses, on the compiler's atomic built-ins.
template <class T>
class atomic_ref {
public:
    explicit atomic_ref(T& object) : object_(&object) {}
    T fetch_add(T operand, memory_order order = memory_order_seq_cst) const {
        return __atomic_fetch_add(object_, operand, static_cast<int>(order));
    }
    T load(memory_order order = memory_order_seq_cst) const {
        return __atomic_load_n(object_, static_cast<int>(order));
    }
    void store(T value, memory_order order = memory_order_seq_cst) const {
        __atomic_store_n(object_, value, static_cast<int>(order));
    }

private:
    T* object_;
};
} // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
namespace std {
namespace compat_detail {
template <class F>
from_chars_result FromCharsFloat(const char* first, const char* last, F& value) {
    // from_chars takes no leading space or '+', and reads at most what is given
    if (first == last || *first == ' ' || *first == '+' || (*first >= '\t' && *first <= '\r'))
        return {first, errc::invalid_argument};
    char buffer[128];
    std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(last - first), sizeof buffer - 1);
    std::memcpy(buffer, first, length);
    buffer[length] = '\0';
    char* end = nullptr;
    double parsed = std::strtod(buffer, &end);
    if (end == buffer) return {first, errc::invalid_argument};
    value = static_cast<F>(parsed);
    return {first + (end - buffer), errc{}};
}
template <class F>
to_chars_result ToCharsFloat(char* first, char* last, F value) {
    // the fewest significant digits that read back the same value
    char buffer[64];
    int written = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        written = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (static_cast<F>(std::strtod(buffer, nullptr)) == value) break;
    }
    if (written < 0 || written > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buffer, static_cast<std::size_t>(written));
    return {first + written, errc{}};
}
} // namespace compat_detail
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return compat_detail::FromCharsFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return compat_detail::FromCharsFloat(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return compat_detail::ToCharsFloat(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return compat_detail::ToCharsFloat(first, last, value);
}
} // namespace std
#endif
