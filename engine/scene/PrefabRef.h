#pragma once
// A field naming an object template file ("prefabs/Bomb.json"). Scenes set it by path; the loader
// reads and checks the file with the scene, and engine::Instantiate copies it into the scene.
//
//   engine::PrefabRef explosionPrefab{"prefabs/Explosion.json"};
//   engine::GameObject* blast = engine::Instantiate(explosionPrefab, position, rotation);
#include <memory>
#include <string>

namespace engine {

namespace detail {
struct PrefabDocument;
}

class PrefabRef {
public:
    PrefabRef() = default;
    /// Names a prefab file; it is read on first use.
    explicit PrefabRef(std::string assetPath) : path(std::move(assetPath)) {}

    /// The prefab's asset path, empty when none is set.
    const std::string& Path() const { return path; }
    /// True when a path is set.
    explicit operator bool() const { return !path.empty(); }
    bool operator==(const PrefabRef& other) const { return path == other.path; }

    /// Used by the scene loader: the parsed file this reference shares with its copies.
    const std::shared_ptr<const detail::PrefabDocument>& Document() const { return document; }
    void SetDocument(std::shared_ptr<const detail::PrefabDocument> parsed) { document = std::move(parsed); }

private:
    std::string path;
    std::shared_ptr<const detail::PrefabDocument> document;
};

} // namespace engine
