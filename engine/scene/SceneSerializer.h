#pragma once
// Scene and prefab files to live objects and back. A scene file is `{"objects": [ ... ]}`; a prefab
// file is one object. Each object:
//
//   { "name": "WinImage", "tag": "Untagged", "layer": "UI", "active": false,
//     "transform": { "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1] },
//     "components": [ { "type": "Trelvik::VoxelObject", "path": "models/tower.vox",
//                       "destructionType": "PreCalculatedFragments" } ],
//     "children": [ ... ] }
//
// Objects are built inactive, every field and reference of the whole file is set, and only then
// are they activated, so Awake/OnEnable see a complete scene. A load that fails logs one error
// naming the file, the object path and the field, and leaves nothing behind.
//
//   auto built = engine::SceneSerializer::LoadScene("Level1");
//   if (built) { world.SetActiveScene(std::move(built->scene)); built->Activate(); }
#include "engine/core/Math.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class GameObject;
class PrefabRef;
class Scene;
class Transform;

namespace detail {
struct PrefabDocument;
}

/// A parsed scene or prefab file (its text turned into a tree), ready to be built.
using ParsedFile = std::shared_ptr<const detail::PrefabDocument>;

/// A scene built from a file, its objects still inactive.
struct BuiltScene {
    std::unique_ptr<Scene> scene;                    ///< the new scene
    std::vector<std::pair<GameObject*, bool>> roots; ///< root objects with their active flag from the file
    /// Activates the roots marked active (Awake and OnEnable run now). Call once the scene is in place.
    void Activate();
};

class SceneSerializer {
public:
    /// Parses file text; null with `error` set when it is not valid JSON. `file` names it in messages.
    static ParsedFile Parse(std::string_view text, std::string file, std::string& error);
    /// Reads and parses a file of the packed assets. Safe to call from a worker thread.
    static ParsedFile Read(const std::string& assetPath, std::string& error);

    /// Builds a scene from a parsed scene file; nullopt after logging the error.
    static std::optional<BuiltScene> Build(const ParsedFile& file, std::string sceneName);
    /// Reads, parses and builds "scenes/NAME.json"; nullopt after logging the error.
    static std::optional<BuiltScene> LoadScene(std::string_view sceneName);
    /// Reads and checks a prefab file (cached per mounted asset root); null after logging the error.
    static ParsedFile LoadPrefab(const std::string& assetPath);
    /// With strict checks, a scene whose components report field values that cannot work (see
    /// ValidationReport) fails its load; without them (the default) each is one warning and the
    /// values are kept. The game's `--strict` sets it for the whole run.
    static void SetStrictChecks(bool strict);
    static bool StrictChecks();
    /// Forgets the cached prefab files (after a file changed on disk).
    static void ClearCache();

    /// Builds a prefab's object under `parent` (or at a root of the active scene), placed at the given
    /// world position and rotation when set, and activates it. Null after logging the error.
    static GameObject* Instantiate(const PrefabRef& prefab, Transform* parent,
                                   const std::optional<Vector3>& position = {},
                                   const std::optional<Quaternion>& rotation = {});
    /// Copies a live object and its children through their registered fields. References into the
    /// copied subtree point at the copies; others keep their targets.
    static GameObject* Copy(const GameObject& original, Transform* parent,
                            const std::optional<Vector3>& position = {},
                            const std::optional<Quaternion>& rotation = {});

    /// The scene as scene-file text (what Build reads back).
    static std::string Save(const Scene& scene);
    /// One object and its children as prefab-file text.
    static std::string SaveObject(const GameObject& object);
    /// The readable print of `--dump-scene`: the scene-file text, indented.
    static std::string Dump(const Scene& scene);
};

} // namespace engine
