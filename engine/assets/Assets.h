#pragma once
// The read-only packed assets: the assets/ folder, packed into assets.zip beside the executable at
// build time (a plain folder mounts too, for development). Paths are relative to the asset root
// and use '/'; a path that tries to leave the root ("../x", "/etc/passwd") is refused. Further
// folders or zips can be laid over the root as layers: a file found in a later layer wins over
// the same path in an earlier one and in the root, so a designer's folder with one model and one
// scene plays on top of the packed assets.
//
//   engine::Assets::Mount("build/bin/assets.zip");
//   engine::Assets::AddLayer("my-level");           // my-level/scenes/Tower.json wins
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
    /// Lays a folder or a .zip over what is mounted (the root, when there is none yet): its files
    /// are found before those of every earlier layer and of the root. Adding a layer that is already
    /// mounted moves it to the top. Throws AssetError as Mount does, leaving the mounts unchanged.
    static void AddLayer(const std::string& folderOrZip);
    /// Drops the mounted root and every layer; reads fail until the next Mount.
    static void Unmount();
    /// True while a folder or zip is mounted.
    static bool IsMounted();
    /// The root folder or zip (the first mounted, below every layer), empty when none.
    static std::string MountedPath();
    /// Everything mounted, as the callers gave it, in search order: the last layer first, the root
    /// last.
    static std::vector<std::string> SearchOrder();
    /// One text naming everything mounted, in search order: a key for caches of what was read.
    static std::string MountKey();
    /// The mounted folder or zip that serves this path (as given to Mount or AddLayer), empty when
    /// no mount holds it as a file or the path is refused.
    static std::string LayerOf(std::string_view path);

    /// A file and the mount that serves it.
    struct ServedFile {
        std::string path;  ///< relative to the asset root
        std::string layer; ///< the folder or zip it is read from
    };
    /// Every file the assets hold, sorted by path, each with the mount that serves it.
    static std::vector<ServedFile> ListServed();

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
