#pragma once
// A file whose chunks parse but do not make a readable model file: no palette, SIZE and XYZI
// chunks that do not pair up, a scene graph that loops.
//
//   throw Pelmaro::Exceptions::InvalidDataException("Can not extract models, because ...!");
#include "vox_format/Exceptions/VoxException.h"

namespace Pelmaro::Exceptions {

class InvalidDataException : public VoxException {
public:
    /// An error without a message.
    InvalidDataException() = default;
    /// An error with a message.
    explicit InvalidDataException(std::string message) : VoxException(std::move(message)) {}
    /// An error with a message and the error that caused it.
    InvalidDataException(std::string message, std::exception_ptr inner)
        : VoxException(std::move(message), std::move(inner)) {}
    std::string_view Kind() const noexcept override { return "invalid-data"; }
};

} // namespace Pelmaro::Exceptions
