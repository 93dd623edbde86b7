#include "engine/scene/detail/JsonValues.h"

#include <charconv>
#include <cstdlib>

namespace engine::detail {

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::string Describe(const Json& value) {
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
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
