#pragma once
// Number and vector texts shared by the reader's ToString forms: the shortest text that reads back
// as the same float ("10", "-0.5"), components joined by ", ".
//
//   std::string text = Pelmaro::detail::Text(glm::vec3(4, 6, 8)); // "4, 6, 8"
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace Pelmaro::detail {

/// The shortest round-trip text of a float.
std::string Text(float value);
/// "x, y, z".
std::string Text(glm::vec3 value);
/// "r, g, b, a".
std::string Text(glm::vec4 value);

} // namespace Pelmaro::detail

#include <cstdint>
#include <span>

namespace Pelmaro::detail {

/// Each byte one character of that code (ISO 8859-1), written as UTF-8.
std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes);
/// The inverse: UTF-8 characters up to U+00FF become one byte each; anything else (invalid UTF-8
/// or a character above U+00FF) is kept byte for byte.
std::string Utf8ToLatin1(const std::string& text);

} // namespace Pelmaro::detail

namespace Pelmaro::detail {

/// A decimal int32: optional '+' or '-', then digits, nothing else. Throws FormatException for other
/// text and OverflowException outside the int32 range.
std::int32_t ParseDecimalInt32(std::string_view text);
/// A decimal 0..255, same text rules; OverflowException outside 0..255.
std::uint8_t ParseDecimalByte(std::string_view text);

} // namespace Pelmaro::detail
