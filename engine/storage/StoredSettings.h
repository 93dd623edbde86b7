#pragma once
// The player's stored settings: a few named int and float values (volumes, the purse) that survive
// a restart. Once Open() has been given a file store, every change is written straight to
// settings.json there, atomically (the store's Replace), so a crash or a power cut leaves either
// the old or the new file, never a torn one. Without Open() the values live in
// memory only, which is what logic tests want. The file is compact JSON of at most 4 MiB; a
// settings.json that is a symbolic link stays one (its target is what gets replaced).
//
//   engine::StoredSettings::Open(std::make_shared<engine::FolderStore>(engine::DefaultDataDir()));
//   float volume = engine::StoredSettings::GetFloat("MasterVolume", 0.25f);
//   engine::StoredSettings::SetInt("playerGold", 40);   // already on disk when this returns
//
// A key holds one type at a time, and reading it as the other type gives the default: a key set
// with SetInt and read with GetFloat returns the default (and the other way round), as the
// mainstream engines' player settings do. Setting a key with the other type replaces it.
#include "engine/storage/FileStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class StoredSettings {
public:
    /// Loads settings.json from `store` (after its Prepare(): a folder store creates its folder)
    /// and persists every later change there.
    /// The values held so far are replaced by the file's. A missing file means no values. Every
    /// value that can be read is: one that cannot (a float past the float range, an int past the
    /// int range, a float where an int belongs) is dropped with one warning naming it, the file is
    /// copied aside as it was (settings.json.corrupt-<time>) and rewritten with the rest at once.
    /// A file of a newer "format" is read for the keys this game knows and never written (changes
    /// stay in memory; one warning). A file nothing can be read from (unreadable, not JSON, not an
    /// object, a "format" no game wrote) is renamed aside with one warning and no values apply.
    /// Returns false, logging a warning and staying in memory only, when the store cannot be
    /// prepared (or is null) or the bad file cannot be set aside.
    static bool Open(std::shared_ptr<FileStore> store);
    /// Back to memory-only values, all dropped (what is on disk stays).
    static void Close();
    /// True while changes are persisted to a file (not while a newer game's file is only read).
    static bool IsOpen();
    /// The store in use, null when in memory only.
    static std::shared_ptr<FileStore> Store();

    /// The int stored under `key`, or `defaultValue` when absent or stored as a float.
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    /// Stores an int under `key` (replacing any float there) and writes the file. A change the file
    /// could not hold in a form Open() reads back (past 4 MiB, or a key that is not valid UTF-8)
    /// is refused with a warning: the key keeps its value.
    static void SetInt(std::string_view key, std::int32_t value);
    /// The float stored under `key`, or `defaultValue` when absent or stored as an int.
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    /// Stores a float under `key` and writes the file. NaN and infinities are refused with a
    /// warning (the key keeps its value): the file could not hold them. The limits of SetInt apply.
    static void SetFloat(std::string_view key, float value);
    /// True when `key` holds a value of either type.
    static bool HasKey(std::string_view key);
    /// Removes `key` and writes the file.
    static void DeleteKey(std::string_view key);
    /// Removes every key and writes the file.
    static void DeleteAll();
    /// Writes the file now. Changes are already written as they happen, so this is only needed
    /// to retry after a failed write. False in memory-only mode or when the write fails.
    static bool Save();
};

} // namespace engine
