#include "engine/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::optional<std::string> AtomicFile::Write(const std::filesystem::path& requested,
                                             std::span<const std::uint8_t> bytes) {
    // Renaming over a symbolic link would replace the link with a plain file and leave its target
    // stale; the target is renamed over instead.
    const std::filesystem::path file = Target(requested);
    std::filesystem::path folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::filesystem::path temp = folder / (TempPrefix(file) + std::to_string(::getpid()));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot create " + temp.string() + ": " + ErrnoText();
    auto fail = [&](const std::string& what) {
        std::string why = what + ": " + ErrnoText();
        ::unlink(temp.c_str());
        return why;
    };
    // A file rewritten in place keeps who may read and run it.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) {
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
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot replace " + file.string());
    // Make the rename itself durable; without it a power cut may bring back the old file.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace engine
