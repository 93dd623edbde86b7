// The native storage backend: the atomic writer's POSIX calls, the folder store built on them and
// the default data folder's lookup. The browser build uses it over emscripten's file system, with
// the data folder written back to IndexedDB after every write.
#include "engine/storage/AtomicFile.h"
#include "engine/storage/FolderStore.h"
#include "engine/platform/Platform.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine {

namespace {

std::string ErrnoText() {
    return std::strerror(errno);
}

// Writes all of `bytes` to `fd`, riding out partial writes and signals.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::filesystem::path AtomicFile::Target(const std::filesystem::path& file) {
    std::filesystem::path at = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return at;
        std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return file;
}

std::string AtomicFile::TempPrefix(const std::filesystem::path& file) {
    return file.filename().string() + ".tmp-";
}

std::optional<std::string> AtomicFile::Write(const std::filesystem::path& file, std::string_view text) {
    return Write(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> AtomicFile::Write(const std::filesystem::path& file,
                                             std::span<const std::uint8_t> bytes) {
    const Content one{file, bytes};
    return WriteTogether(std::span(&one, 1));
}

namespace {

// A device, a FIFO or a folder is not a file's content: renaming over it would put a plain file
// where a node stood (or, for /dev/null, a temporary in /dev).
std::optional<std::string> RefuseNonRegular(const std::filesystem::path& target) {
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return target.string() + " is not a regular file; refusing to replace it";
    return std::nullopt;
}

void SyncFolder(const std::filesystem::path& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#if defined(__EMSCRIPTEN__)
    // In the browser the data folder lives in memory over IndexedDB: the page's hook writes it back.
    EM_ASM({
        if (Module.syncStoredFiles) Module.syncStoredFiles();
    });
#endif
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// A temporary holding a file's new content, on disk, waiting for its rename.
struct Staged {
    std::filesystem::path temp;
    std::filesystem::path file;
    std::filesystem::path folder;
};

// Writes `bytes` to a temporary beside the file `requested` stands for. Returns why it failed
// (nothing is left behind then), or nothing with `staged` filled.
std::optional<std::string> Stage(const std::filesystem::path& requested, std::span<const std::uint8_t> bytes,
                                 int serial, Staged& staged) {
    // Renaming over a symbolic link would replace the link with a plain file and leave its target
    // stale; the target is renamed over instead.
    const std::filesystem::path file = AtomicFile::Target(requested);
    if (std::optional<std::string> refused = RefuseNonRegular(file)) return refused;
    struct stat existing {};
    std::filesystem::path folder = FolderOf(file);
    std::string suffix = std::to_string(::getpid()) + (serial ? "-" + std::to_string(serial) : "");
    std::filesystem::path temp = folder / (AtomicFile::TempPrefix(file) + suffix);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot create " + temp.string() + ": " + ErrnoText();
    auto fail = [&](const std::string& what) {
        std::string why = what + ": " + ErrnoText();
        ::unlink(temp.c_str());
        return why;
    };
    // A file rewritten in place keeps who may read and run it.
    if (::stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0) {
        std::string why = fail("cannot set the permissions of " + temp.string());
        ::close(fd);
        return why;
    }
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        std::string why = fail("cannot write " + temp.string());
        ::close(fd);
        return why;
    }
    if (::close(fd) != 0) return fail("cannot write " + temp.string());
    staged = {temp, file, folder};
    return std::nullopt;
}

} // namespace

std::optional<std::string> AtomicFile::WriteTogether(std::span<const Content> files) {
    std::vector<Staged> staged;
    staged.reserve(files.size());
    auto removeStaged = [&](std::size_t from) {
        for (std::size_t i = from; i < staged.size(); ++i) ::unlink(staged[i].temp.c_str());
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        Staged next;
        if (std::optional<std::string> failure =
                Stage(files[i].file, files[i].bytes, static_cast<int>(i), next)) {
            removeStaged(0);
            return failure;
        }
        staged.push_back(std::move(next));
    }
    // Every new content is on disk; only renames are left, which do not need room.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (::rename(staged[i].temp.c_str(), staged[i].file.c_str()) != 0) {
            std::string why = "cannot replace " + staged[i].file.string() + ": " + ErrnoText();
            removeStaged(i);
            return why;
        }
    }
    // Make the renames themselves durable; without it a power cut may bring back the old files.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (i == 0 || staged[i].folder != staged[i - 1].folder) SyncFolder(staged[i].folder);
    }
    return std::nullopt;
}

std::optional<std::string> AtomicFile::BeginStream(const std::filesystem::path& file,
                                                   std::filesystem::path& temp) {
    const std::filesystem::path target = Target(file);
    if (std::optional<std::string> refused = RefuseNonRegular(target)) return refused;
    temp = FolderOf(target) / (TempPrefix(target) + std::to_string(::getpid()));
    return std::nullopt;
}

std::optional<std::string> AtomicFile::FinishStream(const std::filesystem::path& temp,
                                                    const std::filesystem::path& file) {
    const std::filesystem::path target = Target(file);
    auto fail = [&](const std::string& what) {
        std::string why = what + ": " + ErrnoText();
        ::unlink(temp.c_str());
        return why;
    };
    if (std::optional<std::string> refused = RefuseNonRegular(target)) {
        ::unlink(temp.c_str());
        return refused;
    }
    int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open " + temp.string());
    // Copy the old file's permission bits, as Write() does.
    struct stat old {};
    bool synced = ::fsync(fd) == 0;
    if (synced && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    ::close(fd);
    if (!synced) return fail("cannot write " + temp.string());
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot replace " + target.string());
    SyncFolder(FolderOf(target));
    return std::nullopt;
}

void AtomicFile::AbandonStream(const std::filesystem::path& temp) {
    ::unlink(temp.c_str());
}

std::filesystem::path DefaultDataDir() {
    return platform::DefaultDataFolder(); // the platform knows where a user's data lives
}

FolderStore::FolderStore(std::filesystem::path folder) : folder(std::move(folder)) {}

std::filesystem::path FolderStore::PathOf(std::string_view name) const {
    return folder / std::filesystem::path(std::string(name));
}

std::optional<std::string> FolderStore::Prepare() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) return "cannot create the folder " + folder.string() + " (" + ec.message() + ")";
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return "cannot create the folder " + folder.string() + " (not a folder)";
    return std::nullopt;
}

std::string FolderStore::Describe(std::string_view name) const {
    return PathOf(name).string();
}

bool FolderStore::Exists(std::string_view name) const {
    std::error_code ec;
    return std::filesystem::symlink_status(PathOf(name), ec).type() != std::filesystem::file_type::not_found;
}

std::optional<std::string> FolderStore::Read(std::string_view name, std::uintmax_t maxBytes,
                                             std::string& out) const {
    const std::filesystem::path file = PathOf(name);
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot read it: " + ec.message();
    if (size > maxBytes) return "it is " + std::to_string(size) + " bytes, far too large";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot open it: " + ErrnoText();
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return "cannot read it";
    out = buffer.str();
    return std::nullopt;
}

std::optional<std::string> FolderStore::Replace(std::string_view name, std::string_view bytes) {
    return AtomicFile::Write(PathOf(name), bytes);
}

std::optional<std::string> FolderStore::Append(std::string_view name, std::string_view bytes) {
    const std::filesystem::path file = PathOf(name);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot write " + file.string() + ": " + ErrnoText();
    bool written = WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::string why = written ? std::string() : "cannot write " + file.string() + ": " + ErrnoText();
    if (::close(fd) != 0 && why.empty()) why = "cannot write " + file.string() + ": " + ErrnoText();
    if (!why.empty()) return why;
    return std::nullopt;
}

std::optional<std::string> FolderStore::KeepAs(std::string_view name, std::string_view newName, bool move) {
    std::error_code ec;
    if (move)
        std::filesystem::rename(PathOf(name), PathOf(newName), ec);
    else
        std::filesystem::copy_file(PathOf(name), PathOf(newName), ec);
    if (ec) return ec.message();
    return std::nullopt;
}

// A linked file has its temporaries beside the link's target.
void FolderStore::RemoveLeftovers(std::string_view name) {
    const std::filesystem::path target = AtomicFile::Target(PathOf(name));
    const std::string prefix = AtomicFile::TempPrefix(target);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), ec)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

} // namespace engine
