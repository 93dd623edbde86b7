#pragma once
// The read-only packed assets: the assets/ folder, packed into assets.zip beside the executable at
// build time (a plain folder mounts too, for development). Paths are relative to the asset root
// and use '/'; a path that tries to leave the root ("../x", "/etc/passwd") is refused.
//
//   engine::Assets::Mount("build/bin/assets.zip");
//   if (engine::Assets::Exists("models/tower.vox")) bytes = engine::Assets::ReadBytes("models/tower.vox");
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A failed asset operation: no asset storage mounted, a refused path, a missing or unreadable file.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How an asset read stands. A failed read is named as a failed web request is: nothing could be
/// reached at that path.
enum class AssetReadResult { InProgress, Success, ConnectionError };

/// The kind's own name ("Success", "ConnectionError", ...), as log lines print it.
const char* AssetReadResultName(AssetReadResult result);

/// A whole-file read of the assets that may finish in a later frame: its reader polls IsDone once a
/// frame, as it polls its other async work, then takes the bytes or the error.
///
///   engine::AssetRead read = engine::Assets::ReadAsync("models/tower.vox");
///   while (!read.IsDone()) co_await engine::NextFrame();
///   if (read.result() == engine::AssetReadResult::Success) Use(read.bytes());
class AssetRead {
public:
    /// True once the read has succeeded or failed.
    bool IsDone() const;
    AssetReadResult result() const;
    /// The file's bytes; empty until done and after a failure.
    const std::vector<std::uint8_t>& bytes() const;
    /// The bytes as text, unchanged.
    std::string text() const;
    /// Why the read failed (the path and the reason); empty otherwise.
    const std::string& error() const;

private:
    friend class Assets;
    AssetReadResult state = AssetReadResult::InProgress;
    std::vector<std::uint8_t> data;
    std::string message;
};

class Assets {
public:
    /// The largest file ReadBytes hands out (256 MiB): a bigger one is refused before it is read.
    static constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;

    /// Mounts a folder or a .zip as the asset root, replacing what was mounted. Throws AssetError
    /// (naming the path and why) when it cannot be mounted; pipes and devices are refused unopened.
    static void Mount(const std::string& folderOrZip);
    /// Drops the mounted root; reads fail until the next Mount.
    static void Unmount();
    /// True while a folder or zip is mounted.
    static bool IsMounted();
    /// The mounted folder or zip, empty when none.
    static std::string MountedPath();

    /// True when the path names a file inside the assets. False for refused paths and when nothing
    /// is mounted.
    static bool Exists(std::string_view path);
    /// The whole file. Throws AssetError when nothing is mounted, the path is refused or the file
    /// is missing, unreadable, not a regular file (a pipe, a device) or past kMaxReadBytes.
    static std::vector<std::uint8_t> ReadBytes(std::string_view path);
    /// The whole file as text, bytes unchanged (no line-end or encoding conversion).
    static std::string ReadText(std::string_view path);
    /// The whole file, read for a caller that polls (AssetRead). Never throws: a failure is the
    /// read's result and error text.
    static AssetRead ReadAsync(std::string_view path);
    /// Names of the files directly inside a folder of the assets (no sub-folders), sorted; empty
    /// when the folder is missing or nothing is mounted. "" or "." lists the root; a refused path
    /// throws AssetError.
    static std::vector<std::string> List(std::string_view folder);

    /// The normalised form of a relative asset path ("a//b/./c" → "a/b/c"), or an AssetError
    /// saying why it is refused (absolute, leaves the root, empty, contains a NUL, '\' or ':').
    static std::string Normalize(std::string_view path);
};

} // namespace engine
