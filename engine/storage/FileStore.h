#pragma once
// Where the game keeps its own files (the stored settings, the analytics events): a store of
// whole files by plain name. The store decides where and how they are kept; the native one is a
// folder on disk (FolderStore), and another platform puts its own behind the same calls. Stored
// settings and the analytics SDK are given a store, never a path.
//
//   auto store = std::make_shared<engine::FolderStore>(engine::DefaultDataDir());
//   engine::StoredSettings::Open(store);
//   if (auto failure = store->Replace("notes.txt", "hello")) engine::Log::Warning(*failure);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class FileStore {
public:
    virtual ~FileStore() = default;

    /// Makes the store ready for use (a folder store creates its folder). Returns why it cannot
    /// be used, or nothing.
    virtual std::optional<std::string> Prepare() = 0;
    /// How messages name `name` (a folder store: the file's path).
    virtual std::string Describe(std::string_view name) const = 0;
    /// True when something is stored under `name`.
    virtual bool Exists(std::string_view name) const = 0;
    /// Reads the whole of `name`, refusing one of more than `maxBytes`. Returns why it failed,
    /// or nothing with `out` filled.
    virtual std::optional<std::string> Read(std::string_view name, std::uintmax_t maxBytes,
                                            std::string& out) const = 0;
    /// Replaces the whole of `name` so that a crash leaves the old content or the new, never a
    /// torn one. Returns why it failed (the old content is kept), or nothing.
    virtual std::optional<std::string> Replace(std::string_view name, std::string_view bytes) = 0;
    /// Adds `bytes` at the end of `name` (made when missing) and flushes them. Returns why it
    /// failed, or nothing.
    virtual std::optional<std::string> Append(std::string_view name, std::string_view bytes) = 0;
    /// Keeps `name`'s content under `newName` too (`move`: only there). Returns why it failed.
    virtual std::optional<std::string> KeepAs(std::string_view name, std::string_view newName, bool move) = 0;
    /// Removes what an interrupted Replace of `name` may have left (a crash before its rename).
    virtual void RemoveLeftovers(std::string_view name) = 0;
};

} // namespace engine
