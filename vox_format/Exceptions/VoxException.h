#pragma once
// The errors the VOX reader raises. Every error carries a kind name (the tools print it) and the
// exact message; argument errors also name the parameter they are about. Nothing inside the reader
// catches them: a malformed file ends the read at the first fault and the caller decides.
//
//   try { auto file = Pelmaro::Pelmaro::Read(bytes); }
//   catch (const Pelmaro::Exceptions::VoxException& e) { std::cerr << e.Kind() << ": " << e.Message(); }
#include <exception>
#include <string>
#include <string_view>

namespace Pelmaro::Exceptions {

/// Base of every reader error.
class VoxException : public std::exception {
public:
    VoxException() = default;
    /// An error with a message.
    explicit VoxException(std::string message) : message(std::move(message)) {}
    /// An error with a message and the error that caused it.
    VoxException(std::string message, std::exception_ptr inner)
        : message(std::move(message)), inner(std::move(inner)) {}

    /// The kind name: "invalid-data", "argument", "range", ...
    virtual std::string_view Kind() const noexcept = 0;
    /// The message, exactly as the reader wrote it.
    const std::string& Message() const noexcept { return message; }
    /// The error that caused this one, or null.
    const std::exception_ptr& InnerException() const noexcept { return inner; }
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
    std::exception_ptr inner;
};

/// A bad argument; `ParamName()` names it when known.
class ArgumentException : public VoxException {
public:
    ArgumentException() = default;
    explicit ArgumentException(std::string message, std::string paramName = {})
        : VoxException(std::move(message)), paramName(std::move(paramName)) {}
    std::string_view Kind() const noexcept override { return "argument"; }
    /// The parameter the error is about, empty when none.
    const std::string& ParamName() const noexcept { return paramName; }

private:
    std::string paramName;
};

/// A required argument was missing.
class ArgumentNullException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
    std::string_view Kind() const noexcept override { return "argument-null"; }
};

/// An argument outside the values it may take (an unknown chunk id, a negative length).
class ArgumentOutOfRangeException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
    std::string_view Kind() const noexcept override { return "argument-out-of-range"; }
};

/// A key repeated where keys must be distinct (dictionary keys, node ids).
class DuplicateKeyException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
    std::string_view Kind() const noexcept override { return "duplicate-key"; }
};

/// A read or index past the end of an array.
class OutOfRangeException : public VoxException {
public:
    using VoxException::VoxException;
    std::string_view Kind() const noexcept override { return "range"; }
};

/// A text that should hold a number does not.
class FormatException : public VoxException {
public:
    using VoxException::VoxException;
    std::string_view Kind() const noexcept override { return "format"; }
};

/// A number too large or too small for its type.
class OverflowException : public VoxException {
public:
    using VoxException::VoxException;
    std::string_view Kind() const noexcept override { return "overflow"; }
};

/// A file could not be read for a reason other than its content.
class IoException : public VoxException {
public:
    using VoxException::VoxException;
    std::string_view Kind() const noexcept override { return "io"; }
};

/// The file (plain or packed) does not exist.
class FileNotFoundException : public IoException {
public:
    using IoException::IoException;
    std::string_view Kind() const noexcept override { return "file-not-found"; }
};

} // namespace Pelmaro::Exceptions
