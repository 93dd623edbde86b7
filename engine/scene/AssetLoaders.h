#pragma once
// How a scene file's asset path becomes a shared asset of a given C++ type. Each service that owns
// an asset type registers one loader; the scene library itself knows none of them.
//
//   engine::AssetLoaders::Register<engine::Material>(
//       [](const std::string& path) { return engine::Material::Load(path); },
//       [](const engine::Material& m) { return m.path; });
//   // a component field `std::shared_ptr<Material> material;` now loads from "materials/Voxel.json"
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class AssetLoaders {
public:
    /// A loader turns a path into an asset (null when it cannot); `pathOf` names a held asset when
    /// saving (optional: assets this registry loaded are remembered either way).
    template <class T>
    static void Register(std::function<std::shared_ptr<T>(const std::string&)> load,
                         std::function<std::string(const T&)> pathOf = {}) {
        Add(
            typeid(T), [load](const std::string& path) { return std::shared_ptr<void>(load(path)); },
            pathOf ? std::function<std::string(const void*)>(
                         [pathOf](const void* asset) { return pathOf(*static_cast<const T*>(asset)); })
                   : std::function<std::string(const void*)>());
    }

    /// True when a loader exists for the type.
    static bool Has(const std::type_info& type);
    /// Loads `path` with the type's loader; null when there is no loader or the load failed.
    static std::shared_ptr<void> Load(const std::type_info& type, const std::string& path);
    /// The path a held asset came from, empty when unknown (made in code).
    static std::string PathOf(const std::type_info& type, const std::shared_ptr<void>& asset);

private:
    static void Add(const std::type_info& type, std::function<std::shared_ptr<void>(const std::string&)> load,
                    std::function<std::string(const void*)> pathOf);
};

} // namespace engine
