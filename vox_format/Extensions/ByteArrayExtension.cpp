/*
 * Copies part of a byte span into a new vector that no longer depends on the source. The overload
 * without a length works out how many bytes are left and hands over to the other, which does the
 * checking.
 */
#include "vox_format/Extensions/ByteArrayExtension.h"

#include "vox_format/Exceptions/VoxException.h"

#include <string>

namespace Pelmaro::Extensions {

std::vector<std::uint8_t> ByteArrayExtension::GetRange(std::span<const std::uint8_t> data,
                                                       std::int64_t startIndex, std::int64_t length) {
    if (startIndex < 0)
        throw Exceptions::ArgumentOutOfRangeException("The start index can not be negative!", "startIndex");
    if (length < 0)
        throw Exceptions::ArgumentOutOfRangeException("The length can not be negative!", "length");
    auto size = static_cast<std::int64_t>(data.size());
    // Subtracting avoids the overflow that `startIndex + length` could hit. With 10 bytes, start 8
    // accepts length 2 but not 3.
    if (startIndex > size || length > size - startIndex)
        throw Exceptions::OutOfRangeException(
            "Can not copy " + std::to_string(length) + " bytes from index " + std::to_string(startIndex) +
            ", because the array holds only " + std::to_string(size) + " bytes!");
    auto first = data.begin() + startIndex;
    return std::vector<std::uint8_t>(first, first + length);
}

std::vector<std::uint8_t> ByteArrayExtension::GetRange(std::span<const std::uint8_t> data,
                                                       std::int64_t startIndex) {
    auto size = static_cast<std::int64_t>(data.size());
    // A start past the end passes length 0, so the other overload still throws.
    return GetRange(data, startIndex, startIndex <= size ? size - startIndex : 0);
}

} // namespace Pelmaro::Extensions
