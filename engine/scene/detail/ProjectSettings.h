#pragma once
// The project's tags and layers (assets/project.json) that scene files may name, read once per
// mounted asset root.
//
//   ProjectSettings project = ProjectSettings::Load();
//   if (!project.HasTag("OrbitObj")) ...
#include <string>
#include <string_view>
#include <vector>

namespace engine::detail {

struct ProjectSettings {
    std::vector<std::string> tags;   ///< tag names
    std::vector<std::string> layers; ///< 32 layer names, "" for an unnamed layer

    /// The settings of the mounted asset root (cached).
    static ProjectSettings Load();
    /// Forgets the cached settings.
    static void ClearCache();

    bool HasTag(std::string_view tag) const;
    /// The index of the named layer, -1 when no layer has that name.
    int LayerIndex(std::string_view name) const;
};

} // namespace engine::detail
