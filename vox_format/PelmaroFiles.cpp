// The file-reading half of the reader's entry, kept apart so that code reading only bytes in
// memory (the fuzz target) links without the packed-asset storage.
#include "vox_format/Pelmaro.h"

#include "vox_format/Helper.h"

#include "vox_format/Exceptions/VoxException.h"

#include "engine/assets/Assets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace Pelmaro {

namespace {

std::string TooLarge(const std::string& filePath, std::uint64_t size) {
    return "Could not read file '" + filePath + "', because it is " + std::to_string(size) +
           " bytes, more than the " + std::to_string(Pelmaro::MaxFileBytes) + " a VOX file may have.";
}

// Refuses what it can from the path alone, then reads in pieces. The order of the checks decides
// which error a caller sees: missing, directory, not regular, too large, not openable.
std::vector<std::uint8_t> ReadPlainFile(const std::string& filePath) {
    std::error_code error;
    // The `error_code` form reports a missing path through the status instead of throwing. Links
    // are followed, so a link to a regular file is read.
    const std::filesystem::file_status status = std::filesystem::status(filePath, error);
    if (!std::filesystem::exists(status))
        throw Exceptions::FileNotFoundException("Could not find file '" + filePath + "'.");
    if (std::filesystem::is_directory(status))
        throw Exceptions::IoException("Could not read file '" + filePath + "', because it is a directory.");
    // A pipe would block the read until a writer comes, a device like /dev/zero never ends.
    if (!std::filesystem::is_regular_file(status))
        throw Exceptions::IoException("Could not read file '" + filePath +
                                      "', because it is not a regular file.");
    const std::uintmax_t size = std::filesystem::file_size(filePath, error);
    // Turns a large file away before any of it is loaded. A failed size lookup is let through,
    // because the loop below applies the same limit.
    if (!error && size > Pelmaro::MaxFileBytes) throw Exceptions::IoException(TooLarge(filePath, size));
    // The deleter closes the file on each way out, throws included, and is not run for a null
    // pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(filePath.c_str(), "rb"), &std::fclose);
    if (!file)
        throw Exceptions::IoException("Could not open file '" + filePath + "': " + std::strerror(errno) +
                                      ".");
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    std::size_t got;
    // Pieces are at most 65536 bytes, so `bytes` passes the limit by no more than one piece before
    // the throw.
    while ((got = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > Pelmaro::MaxFileBytes) // grown since its size was looked up
            throw Exceptions::IoException(TooLarge(filePath, bytes.size()));
    }
    // `fread` returns 0 at the end of the file and on an error alike; only this check tells them
    // apart.
    if (std::ferror(file.get())) throw Exceptions::IoException("Could not read file '" + filePath + "'.");
    return bytes;
}

std::vector<std::uint8_t> ReadPackedFile(const std::string& filePath) {
    try {
        // Called only for its exception: a refused path becomes an argument error here, before the
        // lookup could report it as missing. The later calls get the path as it was given.
        engine::Assets::Normalize(filePath);
    } catch (const engine::AssetError& error) {
        throw Exceptions::ArgumentException(error.what(), "filePath");
    }
    // Without a mount the existence test is skipped, and an `AssetError` from the read below
    // surfaces as `IoException`.
    if (engine::Assets::IsMounted() && !engine::Assets::Exists(filePath))
        throw Exceptions::FileNotFoundException("Could not find packed asset '" + filePath + "'.");
    try {
        return engine::Assets::ReadBytes(filePath);
    } catch (const engine::AssetError& error) {
        throw Exceptions::IoException(error.what(), std::current_exception());
    }
}

} // namespace

std::vector<std::uint8_t> Pelmaro::ReadBytes(const std::string& filePath, bool usePackedAssets) {
    return usePackedAssets ? ReadPackedFile(filePath) : ReadPlainFile(filePath);
}

std::shared_ptr<Interfaces::IVoxFile> Pelmaro::Read(const std::string& filePath, bool usePackedAssets) {
    return Read(filePath, usePackedAssets, Helper::DefaultMaxPlacedVoxels);
}

std::shared_ptr<Interfaces::IVoxFile> Pelmaro::Read(const std::string& filePath, bool usePackedAssets,
                                                    std::uint64_t maxPlacedVoxels) {
    std::vector<std::uint8_t> bytes = ReadBytes(filePath, usePackedAssets);
    // The span only views `bytes`, which this frame keeps alive until parsing returns.
    return Read(std::span<const std::uint8_t>(bytes), maxPlacedVoxels);
}

} // namespace Pelmaro
