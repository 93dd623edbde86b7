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
    /// failure `file` is untouched and the temporary is removed.
    static std::optional<std::string> Write(const std::filesystem::path& file,
                                            std::span<const std::uint8_t> bytes);
    /// The same for text.
    static std::optional<std::string> Write(const std::filesystem::path& file, std::string_view text);

    /// The file a write to `file` replaces: `file` itself, or where its chain of symbolic links
    /// leads (which need not exist yet). A chain of more than 40 links, or one that loops, is
    /// left as it is (the write then fails at the rename or replaces the link).
    static std::filesystem::path Target(const std::filesystem::path& file);

    /// What the names of `file`'s temporaries start with ("settings.json.tmp-"); one that is left
    /// over was cut off by a crash before its rename and can be removed.
    static std::string TempPrefix(const std::filesystem::path& file);
};

} // namespace engine
