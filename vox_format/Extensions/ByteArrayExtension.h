#pragma once
// Copies of a range of a byte array, checked: a range that does not fit raises an error instead of
// reading past the end.
//
//   std::vector<std::uint8_t> tail = Pelmaro::Extensions::ByteArrayExtension::GetRange(bytes, 8);
#include <cstdint>
#include <span>
#include <vector>

namespace Pelmaro::Extensions {

class ByteArrayExtension {
public:
    /// A copy of `length` bytes from `startIndex`. ArgumentOutOfRangeException for negative values,
    /// OutOfRangeException when the range runs past the end.
    static std::vector<std::uint8_t> GetRange(std::span<const std::uint8_t> data, std::int64_t startIndex,
                                              std::int64_t length);
    /// A copy from `startIndex` to the end.
    static std::vector<std::uint8_t> GetRange(std::span<const std::uint8_t> data, std::int64_t startIndex);
};

} // namespace Pelmaro::Extensions
