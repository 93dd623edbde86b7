#pragma once
// Builds live objects from a scene or prefab file's objects: each object inactive, its transform,
// components and children, then every reference of the file resolved at once. A failure throws
// LoadError with the file, the object path and the field in the message; Abandon() then removes
// what was made.
//
//   ObjectBuilder builder(file, scene, RefMode::Paths);
//   builder.BuildObject(json, nullptr, "");
//   builder.ResolveReferences();
//   auto roots = builder.ApplyActiveFlags();
#include "engine/core/Ref.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/detail/JsonValues.h"
#include "engine/scene/detail/ProjectSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Component;
class GameObject;
struct MethodCall;
class ObjectRefAccess;
class Scene;
class Transform;

namespace detail {

/// How references are spelled: object paths (files), or slots of a live copy.
enum class RefMode { Paths, Copy };

/// The path of an object from a root of its file ("Canvas/WinImage"), or from `fileRoot`.
std::string ObjectPath(const GameObject& object, const GameObject* fileRoot = nullptr);

/// Where a component field sits, kept cheap until a message needs it spelled out.
struct FieldSite {
    const GameObject* object = nullptr;
    std::string component; ///< registered type name
    std::string field;     ///< "destructionGS.minCollisionMag", "points[2].x"
};

class ObjectBuilder {
public:
    /// Objects nest at most this deep in one file (a root is level 1); deeper files are refused
    /// before they can exhaust the stack.
    static constexpr int kMaxDepth = 256;

    ObjectBuilder(std::string file, Scene& scene, RefMode mode,
                  const std::vector<Ref<GameObject>>* externals = nullptr);

    /// Throws the load error "FILE: WHERE: WHAT".
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const;

    /// Builds one object (inactive) and its children from the file; `depth` is the object's level.
    GameObject& BuildObject(const Json& j, Transform* parent, int depth = 1);
    /// Points every reference of the file at its target; fails on the first dangling one.
    void ResolveReferences();
    /// Sets the active flags below the roots (no hooks run: the roots are still inactive) and returns
    /// the roots with their own flags.
    std::vector<std::pair<GameObject*, bool>> ApplyActiveFlags();
    /// Asks every component the file made to check its field values (see ValidationReport) and
    /// returns one line per finding: "object \"Bomb\", component \"Trelvik::Demo_Bomb\", field
    /// \"radius\": -5: ...", each with the object it is about.
    std::vector<std::pair<const GameObject*, std::string>> CheckFieldValues() const;
    /// Removes what a failed build made (nothing was awake yet, so no hooks run).
    void Abandon();

    /// Checks the shape of a reference value now, so that the error names the field at once.
    void CheckRefValue(const Json& value, const FieldSite& site) const;
    /// "object \"Canvas/WinImage\"" for messages.
    std::string Where(const GameObject& object) const;
    /// "object \"Tower\", component \"Trelvik::VoxelObject\", field \"path\"" for messages.
    std::string Where(const FieldSite& site) const;

    /// A reference field waiting for the whole file to be built.
    struct PendingRef {
        std::unique_ptr<ObjectRefAccess> access;
        Json value;
        FieldSite site;
    };
    /// A click method waiting for its target object.
    struct PendingCall {
        MethodCall* call;
        const ComponentRegistry::Entry* entry;
        const std::function<void(Component&)>* method;
        FieldSite site;
    };
    std::vector<PendingRef> refs;
    std::vector<PendingCall> calls;

private:
    GameObject* Lookup(const Json& value, const FieldSite& site) const;
    GameObject* FindByPath(std::string_view path) const;
    void ReadTransform(const Json& value, GameObject& go);
    void BuildComponent(const Json& j, GameObject& go, std::size_t index);

    std::string file;
    Scene& scene;
    RefMode mode;
    const std::vector<Ref<GameObject>>* externals;
    ProjectSettings project;
    std::vector<GameObject*> created;
    std::vector<GameObject*> fileRoots;
    std::vector<std::pair<GameObject*, bool>> activeFlags;
};

/// One object description built under `parent` in `scene`; activation is left to the caller.
struct BuiltObject {
    GameObject* root = nullptr; ///< null when the build failed
    bool active = true;         ///< the root's own active flag from the description
};
/// Builds one object and its children (a prefab, or a copy's description); on failure nothing
/// is left behind and `error` says why.
BuiltObject BuildSingle(const std::string& file, const Json& object, Scene& scene, Transform* parent,
                        RefMode mode, const std::vector<Ref<GameObject>>* externals, std::string& error);

} // namespace detail
} // namespace engine
