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
class MethodCall;
class ObjectRefAccess;
class Scene;
class Transform;

namespace detail {

/// How references are spelled: object paths (files), or slots of a live copy.
enum class RefMode { Paths, Copy };

/// The path of an object from a root of its file ("Canvas/WinImage"), or from `fileRoot`.
std::string ObjectPath(const GameObject& object, const GameObject* fileRoot = nullptr);

class ObjectBuilder {
public:
    ObjectBuilder(std::string file, Scene& scene, RefMode mode,
                  const std::vector<Ref<GameObject>>* externals = nullptr);

    /// Throws the load error "FILE: WHERE: WHAT".
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const;

    /// Builds one object (inactive) and its children from the file.
    GameObject& BuildObject(const Json& j, Transform* parent, const std::string& parentPath);
    /// Points every reference of the file at its target; fails on the first dangling one.
    void ResolveReferences();
    /// Sets the active flags below the roots (no hooks run: the roots are still inactive) and returns
    /// the roots with their own flags.
    std::vector<std::pair<GameObject*, bool>> ApplyActiveFlags();
    /// Removes what a failed build made (nothing was awake yet, so no hooks run).
    void Abandon();

    /// Checks the shape of a reference value now, so that the error names the field at once.
    void CheckRefValue(const Json& value, const std::string& where) const;

    /// A reference field waiting for the whole file to be built.
    struct PendingRef {
        std::unique_ptr<ObjectRefAccess> access;
        Json value;
        std::string where;
    };
    /// A click method waiting for its target object.
    struct PendingCall {
        MethodCall* call;
        const ComponentRegistry::Entry* entry;
        const std::function<void(Component&)>* method;
        std::string where;
    };
    std::vector<PendingRef> refs;
    std::vector<PendingCall> calls;

private:
    GameObject* Lookup(const Json& value, const std::string& where) const;
    GameObject* FindByPath(std::string_view path) const;
    void ReadTransform(const Json& value, GameObject& go, const std::string& where);
    void BuildComponent(const Json& j, GameObject& go, const std::string& path, std::size_t index);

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
