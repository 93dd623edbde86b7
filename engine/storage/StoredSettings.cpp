#include "engine/storage/StoredSettings.h"

#include "engine/core/Log.h"
#include "engine/core/Printable.h"
#include "engine/storage/FileStore.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace engine {

namespace {

constexpr const char* kFileName = "settings.json";
constexpr int kFormat = 1;
// The game keeps a handful of keys; anything this big is not a file we wrote.
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;

struct Value {
    bool isFloat = false;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
};

using ValueMap = std::map<std::string, Value, std::less<>>;

struct SettingsState {
    std::mutex mutex;
    ValueMap values;
    std::shared_ptr<FileStore> store; ///< null while in memory only
    bool writeFailing = false;        ///< a write failed and no later one succeeded (warn once per streak)
    bool readOnly = false; ///< the file is read but never written (a newer game's, or one not kept)
};

SettingsState& State() {
    static SettingsState state;
    return state;
}

/// A key as a message shows it: cut after 60 bytes.
std::string Shown(std::string_view key) {
    return "\"" + std::string(key.substr(0, 60)) + (key.size() > 60 ? "...\"" : "\"");
}

// The file's text, written compactly (the reader takes no more than kMaxFileBytes, and indentation
// would spend that on spaces). Returns why the values cannot be written as a file the reader
// accepts, or nothing with `text` filled.
std::optional<std::string> Serialise(const ValueMap& values, std::string& text) {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (value.isFloat)
            floats[key] = static_cast<double>(value.floatValue);
        else
            ints[key] = value.intValue;
    }
    nlohmann::json root = {{"format", kFormat}, {"ints", std::move(ints)}, {"floats", std::move(floats)}};
    try {
        text = root.dump() + "\n";
    } catch (const nlohmann::json::type_error&) {
        return "a key is not valid UTF-8 text";
    }
    if (text.size() > kMaxFileBytes)
        return "the settings file would be " + std::to_string(text.size()) + " bytes, more than the " +
               std::to_string(kMaxFileBytes) + " it may hold";
    return std::nullopt;
}

// Writes `text` if a file is open. Returns the warning to log (outside the lock), if any.
std::optional<std::string> Write(SettingsState& state, const std::string& text) {
    if (state.readOnly) return std::nullopt;
    std::optional<std::string> failure = state.store->Replace(kFileName, text);
    if (!failure) {
        state.writeFailing = false;
        return std::nullopt;
    }
    bool first = !state.writeFailing;
    state.writeFailing = true;
    if (!first) return std::nullopt;
    return "Cannot save stored settings (" + *failure + "); changes are kept in memory until a save succeeds";
}

// Persists the values if a file is open. Returns the warning to log (outside the lock), if any.
std::optional<std::string> Persist(SettingsState& state) {
    if (!state.store) return std::nullopt;
    std::string text;
    if (std::optional<std::string> refused = Serialise(state.values, text))
        return "Cannot save stored settings (" + *refused + ")";
    return Write(state, text);
}

// Stores `value` under `key` and persists it; a change the file could not hold (or its reader
// would refuse) is undone with a warning instead. Returns the warning to log, if any.
std::optional<std::string> Change(SettingsState& state, std::string_view key, const Value& value) {
    auto it = state.values.find(key);
    std::optional<Value> previous;
    if (it != state.values.end()) {
        previous = it->second;
        it->second = value;
    } else {
        it = state.values.emplace(std::string(key), value).first;
    }
    if (!state.store) return std::nullopt;
    std::string text;
    if (std::optional<std::string> refused = Serialise(state.values, text)) {
        if (previous)
            it->second = *previous;
        else
            state.values.erase(it);
        return "Stored setting " + Shown(key) + " not changed: " + *refused;
    }
    return Write(state, text);
}

// What Load() made of a file it could parse.
struct LoadedFile {
    ValueMap values;
    std::vector<std::string> dropped;        ///< one "key (why)" per value that could not be read
    std::optional<std::int64_t> newerFormat; ///< the file's "format", when newer than this game's
};

/// A key or value from the file as a message shows it: quoted, control characters escaped.
std::string FromFile(std::string_view text) {
    return Printable(text, 60);
}

// Reads the file. Returns the reason nothing in it can be used (it cannot be read, is not a JSON
// object, or has a "format" this game cannot know the meaning of), or nothing with `out` filled:
// every value that can be read is, and each one that cannot is listed in `out.dropped`.
std::optional<std::string> Load(const FileStore& store, LoadedFile& out) {
    std::string text;
    if (std::optional<std::string> unreadable = store.Read(kFileName, kMaxFileBytes, text)) return unreadable;
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return "it is not valid JSON";
    if (!root.is_object()) return "it does not hold a JSON object";
    // Files without a version are hand-made ones of the first format. A newer game keeps the keys
    // this one knows where they were (it only adds), so its file is read for those; a version
    // that was never written by any game is not a file we can make sense of.
    LoadedFile loaded;
    if (root.contains("format")) {
        const auto& format = root["format"];
        if (!format.is_number_integer() || format.get<std::int64_t>() < kFormat)
            return "its \"format\" " + FromFile(format.dump()) + " is not one this game reads";
        if (format.get<std::int64_t>() > kFormat) loaded.newerFormat = format.get<std::int64_t>();
    }
    auto drop = [&](std::string_view key, const char* why) {
        loaded.dropped.push_back(FromFile(key) + " (" + why + ")");
    };

    if (root.contains("ints")) {
        const auto& ints = root["ints"];
        if (!ints.is_object())
            drop("ints", "not an object");
        else
            for (const auto& [key, item] : ints.items()) {
                // A whole number written as a float (500.0, as some editors save it) is that int.
                if (item.is_number_float()) {
                    const double number = item.get<double>();
                    if (std::isfinite(number) && number == std::trunc(number) &&
                        number >= std::numeric_limits<std::int32_t>::min() &&
                        number <= std::numeric_limits<std::int32_t>::max()) {
                        loaded.values[key] = Value{false, static_cast<std::int32_t>(number), 0.0f};
                        continue;
                    }
                }
                if (!item.is_number_integer()) {
                    drop(key, "not an integer");
                    continue;
                }
                bool tooBig = item.is_number_unsigned()
                                  ? item.get<std::uint64_t>() >
                                        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                                  : item.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                                        item.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max();
                if (tooBig) {
                    drop(key, "out of the int range");
                    continue;
                }
                loaded.values[key] = Value{false, static_cast<std::int32_t>(item.get<std::int64_t>()), 0.0f};
            }
    }
    if (root.contains("floats")) {
        const auto& floats = root["floats"];
        if (!floats.is_object())
            drop("floats", "not an object");
        else
            for (const auto& [key, item] : floats.items()) {
                if (!item.is_number()) {
                    drop(key, "not a number");
                    continue;
                }
                double number = item.get<double>();
                if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
                    drop(key, "out of the float range");
                    continue;
                }
                // The int is the one kept: the purse and the other counters are ints.
                if (loaded.values.count(key)) {
                    drop(key, "also stored as an int, which is kept");
                    continue;
                }
                loaded.values[key] = Value{true, 0, static_cast<float>(number)};
            }
    }
    out = std::move(loaded);
    return std::nullopt;
}

std::string AsideName(const FileStore& store) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = std::string(kFileName) + ".corrupt-" + stamp;
    std::string aside = base;
    for (int n = 1; store.Exists(aside); ++n) aside = base + "-" + std::to_string(n);
    return aside;
}

void LogIf(const std::optional<std::string>& warning) {
    if (warning) Log::Warning(*warning);
}

// A file nothing can be read from is renamed aside and the game starts afresh. Writing over a
// file that could not be kept would destroy the player's data, so then nothing is persisted.
bool SetAside(SettingsState& state, std::shared_ptr<FileStore> store, const std::string& bad,
              std::optional<std::string>& warning) {
    const std::string file = store->Describe(kFileName);
    const std::string aside = AsideName(*store);
    if (std::optional<std::string> renameError = store->KeepAs(kFileName, aside, true)) {
        warning = "Stored settings file " + file + " is unreadable (" + bad +
                  ") and could not be moved aside (" + *renameError +
                  "); defaults apply and stored settings are kept in memory only";
        return false;
    }
    warning = "Stored settings file " + file + " is unreadable (" + bad + "); moved it to " +
              store->Describe(aside) + ", defaults apply";
    state.store = std::move(store);
    return true;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// Takes the values read from a sound file. A file of a newer game is never written by this one
// (it would lose what the newer game keeps there): its values apply, changes stay in memory. A
// file with values that could not be read is copied aside as it was and rewritten at once with
// the rest, so the purse it holds is on disk in a form this game reads before play begins.
bool Adopt(SettingsState& state, std::shared_ptr<FileStore> store, LoadedFile loaded,
           std::optional<std::string>& warning) {
    const std::string file = store->Describe(kFileName);
    state.values = std::move(loaded.values);
    state.store = std::move(store);
    std::string dropped =
        loaded.dropped.empty() ? "" : "; could not read " + Joined(loaded.dropped) + ", their defaults apply";
    if (loaded.newerFormat) {
        state.readOnly = true;
        warning = "Stored settings file " + file + " is of a newer game (format " +
                  std::to_string(*loaded.newerFormat) +
                  "); its values apply, but changes are kept in memory " + "only so that it stays whole" +
                  dropped;
        return true;
    }
    if (loaded.dropped.empty()) return true;
    const std::string aside = AsideName(*state.store);
    if (std::optional<std::string> copyError = state.store->KeepAs(kFileName, aside, false)) {
        state.readOnly = true;
        warning = "Stored settings file " + file + dropped.substr(1) + "; the file could not be " +
                  "copied aside (" + *copyError + "), so changes are kept in memory only";
        return true;
    }
    warning = "Stored settings file " + file + dropped.substr(1) + "; kept the original as " +
              state.store->Describe(aside);
    if (std::optional<std::string> failed = Persist(state)) *warning += ". " + *failed;
    return true;
}

} // namespace

bool StoredSettings::Open(std::shared_ptr<FileStore> store) {
    std::optional<std::string> warning;
    bool opened = false;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        state.values.clear();
        state.store.reset();
        state.writeFailing = false;
        state.readOnly = false;
        if (!store) {
            warning = "No store for the stored settings; they are kept in memory only";
        } else if (std::optional<std::string> unusable = store->Prepare()) {
            warning = "Cannot keep stored settings: " + *unusable + "; they are kept in memory only";
        } else {
            store->RemoveLeftovers(kFileName);
            if (!store->Exists(kFileName)) {
                state.store = std::move(store);
                opened = true;
            } else {
                LoadedFile loaded;
                if (std::optional<std::string> bad = Load(*store, loaded))
                    opened = SetAside(state, std::move(store), *bad, warning);
                else
                    opened = Adopt(state, std::move(store), std::move(loaded), warning);
            }
        }
    }
    LogIf(warning);
    return opened;
}

void StoredSettings::Close() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.values.clear();
    state.store.reset();
    state.writeFailing = false;
    state.readOnly = false;
}

bool StoredSettings::IsOpen() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.store && !state.readOnly;
}

std::shared_ptr<FileStore> StoredSettings::Store() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.store;
}

std::int32_t StoredSettings::GetInt(std::string_view key, std::int32_t defaultValue) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.values.find(key);
    return it != state.values.end() && !it->second.isFloat ? it->second.intValue : defaultValue;
}

void StoredSettings::SetInt(std::string_view key, std::int32_t value) {
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        auto it = state.values.find(key);
        if (it != state.values.end() && !it->second.isFloat && it->second.intValue == value) return;
        warning = Change(state, key, Value{false, value, 0.0f});
    }
    LogIf(warning);
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.values.find(key);
    return it != state.values.end() && it->second.isFloat ? it->second.floatValue : defaultValue;
}

void StoredSettings::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("Stored setting " + Shown(key) + " not changed: " + std::to_string(value) +
                     " is not a finite number");
        return;
    }
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        auto it = state.values.find(key);
        if (it != state.values.end() && it->second.isFloat && it->second.floatValue == value) return;
        warning = Change(state, key, Value{true, 0, value});
    }
    LogIf(warning);
}

bool StoredSettings::HasKey(std::string_view key) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.values.find(key) != state.values.end();
}

void StoredSettings::DeleteKey(std::string_view key) {
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        auto it = state.values.find(key);
        if (it == state.values.end()) return;
        state.values.erase(it);
        warning = Persist(state);
    }
    LogIf(warning);
}

void StoredSettings::DeleteAll() {
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (state.values.empty()) return;
        state.values.clear();
        warning = Persist(state);
    }
    LogIf(warning);
}

bool StoredSettings::Save() {
    std::optional<std::string> warning;
    bool saved = false;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.store || state.readOnly) return false;
        warning = Persist(state);
        saved = !state.writeFailing;
    }
    LogIf(warning);
    return saved;
}

} // namespace engine
