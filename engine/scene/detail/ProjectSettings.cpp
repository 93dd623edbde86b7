/*
 * Supplies the tag and layer names that scene files are checked against, read from project.json
 * and cached per mounted asset root. Load looks in the cache under a mutex and calls ReadProject
 * on a miss; callers get a copy, so ClearCache affects only later loads. Built-in lists stand in
 * for what project.json does not give.
 */
#include "engine/scene/detail/ProjectSettings.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/detail/JsonValues.h"

#include <map>
#include <mutex>

namespace engine::detail {

namespace {

ProjectSettings ReadProject() {
    ProjectSettings p;
    p.tags = {"Untagged", "MainCamera"};
    p.layers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    try {
        if (Assets::Exists("project.json")) {
            Json j = Json::parse(Assets::ReadText("project.json"));
            if (j.contains("tags") && j["tags"].is_array()) {
                p.tags.clear();
                for (auto& t : j["tags"])
                    if (t.is_string()) p.tags.push_back(t.get<std::string>());
            }
            if (j.contains("layers") && j["layers"].is_array()) {
                p.layers.clear();
                // An entry that is no string becomes "" instead of being dropped, so later ones
                // keep their index: in ["Default", 7, "Water"], Water stays 2.
                for (auto& l : j["layers"]) p.layers.push_back(l.is_string() ? l.get<std::string>() : "");
            }
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string("project.json could not be read, using the built-in tags and layers: ") +
                     e.what());
    }
    // LayerIndex reads all 32 slots without a size check, so shorter lists are padded with "" and
    // longer ones cut.
    p.layers.resize(kLayerCount);
    return p;
}

struct ProjectCache {
    std::mutex mutex;
    std::map<std::string, ProjectSettings> byRoot; // per mounted asset root
};
ProjectCache& Projects() {
    static ProjectCache cache;
    return cache;
}

} // namespace

ProjectSettings ProjectSettings::Load() {
    std::string root = Assets::MountKey();
    auto& cache = Projects();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.byRoot.find(root); it != cache.byRoot.end()) return it->second;
    }
    // Read with the lock released, so two threads may both read the file; the later result is
    // kept.
    ProjectSettings p = ReadProject();
    std::lock_guard lock(cache.mutex);
    cache.byRoot[root] = p;
    return p;
}

void ProjectSettings::ClearCache() {
    auto& projects = Projects();
    std::lock_guard lock(projects.mutex);
    projects.byRoot.clear();
}

bool ProjectSettings::HasTag(std::string_view tag) const {
    for (auto& t : tags)
        if (t == tag) return true;
    return false;
}

int ProjectSettings::LayerIndex(std::string_view name) const {
    // Unnamed layers are skipped, so "" finds nothing; of two equal names the lower index wins.
    for (int i = 0; i < kLayerCount; ++i)
        if (!layers[static_cast<std::size_t>(i)].empty() && layers[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

} // namespace engine::detail
