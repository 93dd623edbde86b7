#pragma once
// Replaces a file's whole content so that a crash, a full disk or a power cut leaves either the old
// file or the new one, never a torn one: the bytes go to a temporary beside the file, reach the
// disk, and only then take the file's place by rename. Stored settings and the content tools that
// rewrite a designer's files both write this way. A file reached through a symbolic link stays
// linked: the link's final target is what gets replaced (the temporary goes beside the target).
//
//   if (auto failure = engine::AtomicFile::Write("models/tower.vox", bytes))
//       std::cerr << "cannot save: " << *failure << '\n';   // tower.vox is as it was
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class AtomicFile {
public:
    /// Writes `bytes` as the whole of `file`. An existing file keeps its permission bits; a new one
    /// gets the usual ones (0666 less the umask). Returns why it failed, or nothing on success; on
    /// failure `file` is untouched and the temporary is removed. A `file` that exists (or whose
    /// links lead to something that exists) and is not a regular file, such as a device, a FIFO
    /// or a folder, is refused.
    static std::optional<std::string> Write(const std::filesystem::path& file,
                                            std::span<const std::uint8_t> bytes);
    /// The same for text.
    static std::optional<std::string> Write(const std::filesystem::path& file, std::string_view text);

    /// One file of a WriteTogether().
    struct Content {
        std::filesystem::path file;
        std::span<const std::uint8_t> bytes;
    };
    /// Writes several files so that they land together: every temporary is written and on disk
    /// before the first rename, so a full disk or any other failure to write leaves all the old
    /// files (only a failed rename, which needs no room, could leave some replaced). The same
    /// refusals as Write() apply to each file. Returns why it failed, or nothing on success.
    static std::optional<std::string> WriteTogether(std::span<const Content> files);

    /// For content written bit by bit by a library that wants a path of its own (a WAV encoder):
    /// checks that `file` may be replaced (the refusals of Write()) and names the temporary to
    /// write instead, beside the file's target. Returns why not, or nothing with `temp` set.
    static std::optional<std::string> BeginStream(const std::filesystem::path& file,
                                                  std::filesystem::path& temp);
    /// Puts the finished temporary in `file`'s place (to disk first, then the rename). Returns why
    /// it failed; the temporary is removed then and `file` is as it was.
    static std::optional<std::string> FinishStream(const std::filesystem::path& temp,
                                                   const std::filesystem::path& file);
    /// Removes the temporary of a stream that failed; `file` stays as it was.
    static void AbandonStream(const std::filesystem::path& temp);

    /// The file a write to `file` replaces: `file` itself, or where its chain of symbolic links
    /// leads (which need not exist yet). A chain of more than 40 links, or one that loops, is
    /// left as it is (the write then fails at the rename or replaces the link).
    static std::filesystem::path Target(const std::filesystem::path& file);

    /// What the names of `file`'s temporaries start with ("settings.json.tmp-"); one that is left
    /// over was cut off by a crash before its rename and can be removed.
    static std::string TempPrefix(const std::filesystem::path& file);
};

} // namespace engine
