#include "engine/assets/Assets.h"

#include <physfs.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace engine {

namespace {

// PhysFS keeps one global search path; we keep the names of what is mounted beside it, the root
// first and each layer after it (PhysFS searches the most recently mounted first). Asset reads
// may come from loading threads as well as the main thread, so every call goes through one lock.
struct MountedSource {
    std::string given;      ///< as the caller gave it, for messages
    std::string physfsPath; ///< the absolute path handed to PhysFS, needed to unmount it
};
struct AssetState {
    std::mutex mutex;
    std::vector<MountedSource> mounts; ///< the root first, then the layers in the order added

    bool Empty() const { return mounts.empty(); }
    /// What is mounted, for messages: the search order, the top layer first.
    std::string Described() const {
        std::string out;
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) {
            if (!out.empty()) out += ", then ";
            out += it->given;
        }
        return out;
    }
    /// The name the caller gave for a PhysFS search-path entry.
    std::string GivenFor(const char* physfsPath) const {
        if (!physfsPath) return {};
        for (const MountedSource& source : mounts)
            if (source.physfsPath == physfsPath) return source.given;
        return physfsPath;
    }
};

AssetState& State() {
    static AssetState state;
    return state;
}

// Reading PhysFS's last error also clears it: read it once, then build the message from the code.
std::string ErrorText(PHYSFS_ErrorCode code) {
    const char* text = code == PHYSFS_ERR_OK ? nullptr : PHYSFS_getErrorByCode(code);
    return text ? text : "unknown error";
}

std::string LastPhysfsError() {
    return ErrorText(PHYSFS_getLastErrorCode());
}

// PhysFS is initialised once, on first use, and stays up for the whole run.
void EnsureInitialised() {
    if (PHYSFS_isInit()) return;
    if (!PHYSFS_init(nullptr)) throw AssetError("cannot start the asset storage: " + LastPhysfsError());
}

std::string Quoted(std::string_view path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out + "\"";
}

[[noreturn]] void Refuse(std::string_view path, std::string_view why) {
    throw AssetError("asset path " + Quoted(path) + " refused: " + std::string(why));
}

std::string NothingMountedMessage(std::string_view path) {
    return "no asset storage mounted (while reading " + Quoted(path) + ")";
}

std::vector<std::uint8_t> ReadWhole(std::string_view requested, const std::string& path,
                                    const std::string& mounted) {
    PHYSFS_Stat stat{};
    if (!PHYSFS_stat(path.c_str(), &stat))
        throw AssetError("asset not found: " + path + " (mounted: " + mounted + ")");
    if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
        throw AssetError("asset " + Quoted(requested) + " is a folder, not a file (mounted: " + mounted +
                         ")");
    // A pipe or a device in a mounted folder would block the read or never end.
    if (stat.filetype != PHYSFS_FILETYPE_REGULAR)
        throw AssetError("asset " + Quoted(requested) + " is not a regular file (mounted: " + mounted + ")");
    auto tooLarge = [&](std::uint64_t size) {
        return AssetError("asset " + Quoted(requested) + " is " + std::to_string(size) +
                          " bytes, more than the " + std::to_string(Assets::kMaxReadBytes) +
                          " an asset may have (mounted: " + mounted + ")");
    };
    if (stat.filesize > 0 && static_cast<std::uint64_t>(stat.filesize) > Assets::kMaxReadBytes)
        throw tooLarge(static_cast<std::uint64_t>(stat.filesize));
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        throw AssetError("cannot open asset " + path + ": " + LastPhysfsError() + " (mounted: " + mounted +
                         ")");
    std::vector<std::uint8_t> bytes;
    PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length > 0) bytes.reserve(static_cast<std::size_t>(length));
    // Read in chunks until the end rather than trusting the length: an archive entry can be
    // shorter than its header claims, and a short read must show up as an error, not as zeros.
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        PHYSFS_sint64 got = PHYSFS_readBytes(file, chunk, sizeof chunk);
        if (got < 0) {
            std::string why = LastPhysfsError();
            PHYSFS_close(file);
            throw AssetError("cannot read asset " + path + ": " + why + " (mounted: " + mounted + ")");
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > Assets::kMaxReadBytes) { // grown since its size was looked up
            PHYSFS_close(file);
            throw tooLarge(bytes.size());
        }
        if (got < static_cast<PHYSFS_sint64>(sizeof chunk)) {
            if (!PHYSFS_eof(file)) {
                std::string why = LastPhysfsError();
                PHYSFS_close(file);
                throw AssetError("cannot read asset " + path + ": " + why + " (mounted: " + mounted + ")");
            }
            break;
        }
    }
    PHYSFS_close(file);
    return bytes;
}

} // namespace

namespace {

// The checks every mount makes before PhysFS sees the path; gives the absolute path for PhysFS.
std::string CheckedMountPath(const std::string& folderOrZip) {
    std::error_code ec;
    if (folderOrZip.empty()) throw AssetError("cannot mount assets: no path given");
    const std::filesystem::file_status status = std::filesystem::status(folderOrZip, ec);
    if (!std::filesystem::exists(status))
        throw AssetError("cannot mount assets from " + Quoted(folderOrZip) + ": no such file or folder");
    // Opening a pipe waits for a writer that may never come; a device is no archive either.
    if (!std::filesystem::is_directory(status) && !std::filesystem::is_regular_file(status))
        throw AssetError("cannot mount assets from " + Quoted(folderOrZip) +
                         ": not a folder or a regular file");
    std::filesystem::path absolute = std::filesystem::absolute(folderOrZip, ec);
    return (ec ? std::filesystem::path(folderOrZip) : absolute.lexically_normal()).string();
}

// Mounts at the front of PhysFS's search path; throws with PhysFS's reason when it will not.
void MountFirst(const std::string& folderOrZip, const std::string& physfsPath) {
    if (!PHYSFS_mount(physfsPath.c_str(), "/", 0)) {
        const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
        throw AssetError("cannot mount assets from " + Quoted(folderOrZip) + ": " +
                         (code == PHYSFS_ERR_UNSUPPORTED ? std::string("not a folder or a .zip archive")
                                                         : ErrorText(code)));
    }
}

void UnmountAll(AssetState& state) {
    if (PHYSFS_isInit())
        for (const MountedSource& source : state.mounts) PHYSFS_unmount(source.physfsPath.c_str());
    state.mounts.clear();
}

} // namespace

void Assets::Mount(const std::string& folderOrZip) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    EnsureInitialised();
    const std::string physfsPath = CheckedMountPath(folderOrZip);

    // Mount the new root before dropping the old mounts, so a failed mount leaves the game with the
    // assets it had. Remounting a path already mounted drops it first: PhysFS ignores a second
    // mount of a path it already has, and a zip rebuilt in place must be read afresh.
    for (auto it = state.mounts.begin(); it != state.mounts.end(); ++it) {
        if (it->physfsPath != physfsPath) continue;
        PHYSFS_unmount(it->physfsPath.c_str());
        state.mounts.erase(it);
        break;
    }
    MountFirst(folderOrZip, physfsPath);
    UnmountAll(state); // the new root is not listed yet, so it stays
    state.mounts.push_back({folderOrZip, physfsPath});
}

void Assets::AddLayer(const std::string& folderOrZip) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    EnsureInitialised();
    const std::string physfsPath = CheckedMountPath(folderOrZip);
    auto same = std::find_if(state.mounts.begin(), state.mounts.end(),
                             [&](const MountedSource& source) { return source.physfsPath == physfsPath; });
    if (same != state.mounts.end()) {
        // PhysFS would keep its old place in the search order: take it out and mount it on top.
        PHYSFS_unmount(same->physfsPath.c_str());
        MountedSource moved = *same;
        state.mounts.erase(same);
        MountFirst(folderOrZip, physfsPath);
        moved.given = folderOrZip;
        state.mounts.push_back(moved);
        return;
    }
    MountFirst(folderOrZip, physfsPath);
    state.mounts.push_back({folderOrZip, physfsPath});
}

void Assets::Unmount() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    UnmountAll(state);
}

bool Assets::IsMounted() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return !state.Empty();
}

std::string Assets::MountedPath() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.Empty() ? std::string() : state.mounts.front().given;
}

std::vector<std::string> Assets::SearchOrder() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::vector<std::string> order;
    for (auto it = state.mounts.rbegin(); it != state.mounts.rend(); ++it) order.push_back(it->given);
    return order;
}

std::string Assets::MountKey() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::string key;
    for (auto it = state.mounts.rbegin(); it != state.mounts.rend(); ++it) key += it->physfsPath + '\n';
    return key;
}

std::string Assets::LayerOf(std::string_view path) {
    std::string normal;
    try {
        normal = Normalize(path);
    } catch (const AssetError&) {
        return {};
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.Empty()) return {};
    PHYSFS_Stat stat{};
    if (!PHYSFS_stat(normal.c_str(), &stat) || stat.filetype != PHYSFS_FILETYPE_REGULAR) return {};
    return state.GivenFor(PHYSFS_getRealDir(normal.c_str()));
}

std::vector<Assets::ServedFile> Assets::ListServed() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::vector<ServedFile> files;
    if (state.Empty()) return files;
    // PhysFS merges the folders of every mount; walk the merged tree, folders as a work list.
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        char** names = PHYSFS_enumerateFiles(folder.empty() ? "/" : folder.c_str());
        if (!names) continue;
        for (char** name = names; *name; ++name) {
            const std::string full = folder.empty() ? std::string(*name) : folder + "/" + *name;
            PHYSFS_Stat stat{};
            if (!PHYSFS_stat(full.c_str(), &stat)) continue;
            if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
                folders.push_back(full);
            else if (stat.filetype == PHYSFS_FILETYPE_REGULAR)
                files.push_back({full, state.GivenFor(PHYSFS_getRealDir(full.c_str()))});
        }
        PHYSFS_freeList(names);
    }
    std::sort(files.begin(), files.end(),
              [](const ServedFile& a, const ServedFile& b) { return a.path < b.path; });
    return files;
}

bool Assets::Exists(std::string_view path) {
    std::string normal;
    try {
        normal = Normalize(path);
    } catch (const AssetError&) {
        return false;
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.Empty()) return false;
    PHYSFS_Stat stat{};
    return PHYSFS_stat(normal.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_REGULAR;
}

std::vector<std::uint8_t> Assets::ReadBytes(std::string_view path) {
    std::string normal = Normalize(path);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.Empty()) throw AssetError(NothingMountedMessage(path));
    return ReadWhole(path, normal, state.Described());
}

std::string Assets::ReadText(std::string_view path) {
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Assets::List(std::string_view folder) {
    // The root itself is listed by "" or "."; everything else follows the usual path rules.
    std::string normal;
    bool root = folder.empty() || folder == "." || folder == "./";
    if (!root) normal = Normalize(folder);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::vector<std::string> files;
    if (state.Empty()) return files;
    const std::string dir = root ? std::string("/") : normal;
    char** names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names) return files;
    for (char** name = names; *name; ++name) {
        std::string full = root ? std::string(*name) : normal + "/" + *name;
        PHYSFS_Stat stat{};
        if (PHYSFS_stat(full.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_REGULAR)
            files.emplace_back(*name);
    }
    PHYSFS_freeList(names);
    std::sort(files.begin(), files.end());
    return files;
}

std::string Assets::Normalize(std::string_view path) {
    if (path.empty()) Refuse(path, "the path is empty");
    if (path.find('\0') != std::string_view::npos) Refuse(path, "it contains a NUL character");
    if (path.find('\\') != std::string_view::npos) Refuse(path, "it contains '\\' (asset paths use '/')");
    if (path.front() == '/') Refuse(path, "it is absolute (asset paths are relative to the asset root)");
    // "C:/x" or "http://x": a drive or a scheme is another kind of absolute path.
    if (path.find(':') != std::string_view::npos) Refuse(path, "it contains ':' (a drive or scheme)");

    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // Even "a/../b", which would stay inside, is refused: nothing in the game needs it, and a
        // single rule is easier to trust than a resolver.
        if (part == "..") Refuse(path, "it leaves the asset root ('..' is not allowed)");
        if (!out.empty()) out += '/';
        out += part;
    }
    if (out.empty()) Refuse(path, "it names no file (only '.' and '/')");
    return out;
}

} // namespace engine
