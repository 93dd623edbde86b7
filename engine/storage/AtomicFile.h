#pragma once
// Replaces a file's whole content so that a crash, a full disk or a power cut leaves either the old
// file or the new one, never a torn one: the bytes go to a temporary beside the file, reach the
// disk, and only then take the file's place by rename. Stored settings and the content tools that
// rewrite a designer's files both write this way.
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

    /// What the names of `file`'s temporaries start with ("settings.json.tmp-"); one that is left
    /// over was cut off by a crash before its rename and can be removed.
    static std::string TempPrefix(const std::filesystem::path& file);
};

} // namespace engine
