#include "engine/scene/detail/JsonValues.h"
#include "engine/core/Compat.h"

#include <charconv>
#include <cstdlib>

namespace engine::detail {

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

namespace {

constexpr std::size_t kDescribedLength = 40;

std::string DumpString(std::string_view s, std::size_t limit) {
    // Only the head is needed; invalid UTF-8 (or a sequence cut in two) prints as U+FFFD.
    return Json(std::string(s.substr(0, limit))).dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// Appends the compact print of `value` until `out` passes `limit` characters. Each level of
/// nesting adds at least one character, so both the work and the depth of recursion stay within
/// the limit however deep the value goes.
void AppendBounded(const Json& value, std::string& out, std::size_t limit) {
    if (out.size() > limit) return;
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
            if (!first) out += ',';
            first = false;
            out += DumpString(it.key(), limit);
            out += ':';
            AppendBounded(it.value(), out, limit);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
            if (!first) out += ',';
            first = false;
            AppendBounded(*it, out, limit);
        }
        out += ']';
    } else if (value.is_string()) {
        out += DumpString(value.get_ref<const std::string&>(), limit);
    } else {
        out += value.dump();
    }
}

} // namespace

std::string Describe(const Json& value) {
    std::string text;
    AppendBounded(value, text, kDescribedLength);
    if (text.size() > kDescribedLength) text = text.substr(0, kDescribedLength - 3) + "...";
    return text;
}

/// Floats go out in their shortest spelling ("0.1", not "0.10000000149011612").
Json FloatJson(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

} // namespace engine::detail
