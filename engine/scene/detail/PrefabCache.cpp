#include "engine/scene/detail/PrefabCache.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/scene/detail/ObjectBuilder.h"

#include <map>
#include <mutex>
#include <set>

namespace engine::detail {

namespace {
struct PrefabCache {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, ParsedFile> files;
    std::set<std::pair<std::string, std::string>> checking; // prefabs being checked (cycles)
};
PrefabCache& Prefabs() {
    static PrefabCache cache;
    return cache;
}
} // namespace

ParsedFile LoadPrefabChecked(const std::string& assetPath, std::string& error) {
    auto key = std::make_pair(Assets::MountKey(), assetPath);
    auto& cache = Prefabs();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.files.find(key); it != cache.files.end()) return it->second;
    }
    ParsedFile file = SceneSerializer::Read(assetPath, error);
    if (!file) return nullptr;
    {
        std::lock_guard lock(cache.mutex);
        // A prefab that names itself (directly or through others) is checked once, not forever.
        if (cache.checking.count(key)) return file;
        cache.checking.insert(key);
    }
    // Check it by building it once, inactive, and throwing the result away.
    Scene scratch("PrefabCheck");
    BuiltObject built = BuildSingle(file->file, file->root, scratch, nullptr, RefMode::Paths, nullptr, error);
    if (built.root) World::Current().DestroyNow(*built.root);
    std::lock_guard lock(cache.mutex);
    cache.checking.erase(key);
    if (!built.root) return nullptr;
    cache.files[key] = file;
    return file;
}

void ClearPrefabCache() {
    auto& cache = Prefabs();
    std::lock_guard lock(cache.mutex);
    cache.files.clear();
}

} // namespace engine::detail
