/*
 * Maps C++ types to the functions that load their assets, and remembers which path each loaded
 * asset came from so that it can be looked up again when saving. Load records address and path,
 * and PathOf reads them back if the type's own `pathOf` gives no answer. One mutex guards both
 * maps.
 */
#include "engine/scene/AssetLoaders.h"

#include <map>
#include <mutex>
#include <vector>

namespace engine {

namespace {
struct Loader {
    std::function<std::shared_ptr<void>(const std::string&)> load;
    std::function<std::string(const void*)> pathOf;
};
struct Remembered {
    // Weak, so remembering a path does not keep the asset alive.
    std::weak_ptr<void> asset;
    std::string path;
};
struct Registry {
    std::mutex mutex;
    std::map<std::type_index, Loader> loaders;
    std::map<const void*, Remembered> paths; // what this registry handed out, by address
};
Registry& Instance() {
    static Registry registry;
    return registry;
}
} // namespace

void AssetLoaders::Add(const std::type_info& type,
                       std::function<std::shared_ptr<void>(const std::string&)> load,
                       std::function<std::string(const void*)> pathOf) {
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    // Registering a type again replaces its earlier loader.
    r.loaders[std::type_index(type)] = {std::move(load), std::move(pathOf)};
}

bool AssetLoaders::Has(const std::type_info& type) {
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    return r.loaders.count(std::type_index(type)) > 0;
}

std::shared_ptr<void> AssetLoaders::Load(const std::type_info& type, const std::string& path) {
    std::function<std::shared_ptr<void>(const std::string&)> load;
    {
        auto& r = Instance();
        std::lock_guard lock(r.mutex);
        auto it = r.loaders.find(std::type_index(type));
        if (it == r.loaders.end()) return nullptr;
        // Copied so that it can run after the lock is released, even if the type is registered
        // anew meanwhile.
        load = it->second.load;
    }
    std::shared_ptr<void> asset = load(path); // outside the lock: a loader may log or load others
    if (asset) {
        auto& r = Instance();
        std::lock_guard lock(r.mutex);
        std::erase_if(r.paths, [](auto& entry) { return entry.second.asset.expired(); });
        r.paths[asset.get()] = {asset, path};
    }
    return asset;
}

std::string AssetLoaders::PathOf(const std::type_info& type, const std::shared_ptr<void>& asset) {
    if (!asset) return {};
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    // `pathOf` runs with the mutex held, so it must not call back into AssetLoaders, which would
    // lock the same mutex twice.
    if (auto it = r.loaders.find(std::type_index(type)); it != r.loaders.end() && it->second.pathOf) {
        std::string path = it->second.pathOf(asset.get());
        if (!path.empty()) return path;
    }
    // A new object may sit at the address of a freed one; comparing with the locked weak pointer
    // keeps it from getting the old path.
    if (auto it = r.paths.find(asset.get()); it != r.paths.end() && it->second.asset.lock() == asset)
        return it->second.path;
    return {};
}

} // namespace engine
