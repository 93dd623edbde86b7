#pragma once
// The native file store: the files are named files in one folder on disk. Replace() goes through
// the atomic writer (a file reached through a symbolic link stays linked; a name that is not a
// regular file is refused). DefaultDataDir() is the folder the game keeps its files in when no
// --data-dir is given.
//
//   auto store = std::make_shared<engine::FolderStore>("/home/player/.local/share/voxel-demolition");
//   store->Replace("settings.json", text);
#include "engine/storage/FileStore.h"

#include <filesystem>

namespace engine {

/// $XDG_DATA_HOME/voxel-demolition, or ~/.local/share/voxel-demolition when that is unset (the
/// home folder from HOME, else the user database).
std::filesystem::path DefaultDataDir();

class FolderStore : public FileStore {
public:
    explicit FolderStore(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder; }
    /// The path of `name` in the folder.
    std::filesystem::path PathOf(std::string_view name) const;

    std::optional<std::string> Prepare() override;
    std::string Describe(std::string_view name) const override;
    bool Exists(std::string_view name) const override;
    std::optional<std::string> Read(std::string_view name, std::uintmax_t maxBytes,
                                    std::string& out) const override;
    std::optional<std::string> Replace(std::string_view name, std::string_view bytes) override;
    std::optional<std::string> Append(std::string_view name, std::string_view bytes) override;
    std::optional<std::string> KeepAs(std::string_view name, std::string_view newName, bool move) override;
    void RemoveLeftovers(std::string_view name) override;

private:
    std::filesystem::path folder;
};

} // namespace engine
