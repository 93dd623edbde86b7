/*
 * Turns floats and vectors into text, converts between Latin-1 bytes and UTF-8, and parses decimal
 * text into range-checked integers. The vector overloads join the results of the float one, and
 * both integer parsers let ParseDecimal check the syntax before applying their own range. No state
 * is kept between calls.
 */
#include "vox_format/detail/Text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace Pelmaro::detail {

std::string Text(float value) {
    char buffer[32];
#if defined(__cpp_lib_to_chars)
    // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
#else
    // Libraries without float to_chars: the fewest significant digits that read back the same value.
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, static_cast<double>(value));
        // 0.1f already reads back from "0.1", so it returns at one digit. NaN equals nothing,
        // itself included, and falls through to the last format.
        if (std::strtof(buffer, nullptr) == value) return buffer;
    }
    // Nine significant digits identify every finite float, so this needs no read-back.
    std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(value));
    return buffer;
#endif
}

std::string Text(glm::vec3 value) {
    return Text(value.x) + ", " + Text(value.y) + ", " + Text(value.z);
}

std::string Text(glm::vec4 value) {
    return Text(value.r) + ", " + Text(value.g) + ", " + Text(value.b) + ", " + Text(value.a);
}

} // namespace Pelmaro::detail

namespace Pelmaro::detail {

std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes) {
    // Names and attribute texts are nearly always plain ASCII, which reads as it is stored.
    std::uint8_t high = 0;
    for (std::uint8_t byte : bytes) high |= byte;
    // The OR of the bytes reaches 0x80 only if at least one byte has its top bit set.
    if (high < 0x80) return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // The top two bits go into the lead byte, the low six into the continuation: 0xE9
            // becomes 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

std::string Utf8ToLatin1(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto lead = static_cast<unsigned char>(text[i]);
        // Only leads 0xC2 and 0xC3 encode U+0080 to U+00FF. The length test must precede the read
        // of the next byte; a lead at the very end is copied as it is.
        if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            bytes.push_back(static_cast<char>(((lead & 0x1F) << 6) | (text[i + 1] & 0x3F)));
            ++i;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

} // namespace Pelmaro::detail

#include "vox_format/Exceptions/VoxException.h"

namespace Pelmaro::detail {

namespace {
// Reads sign and digits into a 64-bit value, saturating far beyond any range we check.
std::int64_t ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Catches empty text and a lone sign.
    if (i == text.size())
        throw Exceptions::FormatException("The input string '" + std::string(text) +
                                          "' was not in a correct format.");
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            throw Exceptions::FormatException("The input string '" + std::string(text) +
                                              "' was not in a correct format.");
        // Growth stops at 2^40, so the value stays below about 1.1e13 and cannot overflow. Later
        // characters are still checked, so a long number with a stray letter is a format error,
        // not an overflow.
        if (value < (std::int64_t(1) << 40)) value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}
} // namespace

std::int32_t ParseDecimalInt32(std::string_view text) {
    std::int64_t value = ParseDecimal(text);
    if (value < INT32_MIN || value > INT32_MAX)
        throw Exceptions::OverflowException("Value was either too large or too small for an Int32.");
    return static_cast<std::int32_t>(value);
}

std::uint8_t ParseDecimalByte(std::string_view text) {
    std::int64_t value = ParseDecimal(text);
    // "-0" passes as 0, while "-1" and "256" throw.
    if (value < 0 || value > 255)
        throw Exceptions::OverflowException("Value was either too large or too small for an unsigned byte.");
    return static_cast<std::uint8_t>(value);
}

} // namespace Pelmaro::detail
