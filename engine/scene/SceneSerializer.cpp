/*
 * Turns JSON text into inactive object trees and writes live objects back as JSON. Parsing yields
 * a shared read-only document that knows its own file name, and an ObjectBuilder or BuildSingle
 * then makes objects from it. Scenes are handed back inactive, and the caller installs the scene
 * before calling Activate, whereas prefabs and copies are placed and activated here before they
 * are returned. Copy uses the same writer and builder as the files do, but its references travel
 * as numbers instead of paths. Low-level steps report through an error string or an exception, and
 * the outer calls turn that into a log line and an empty result.
 */
#include "engine/scene/SceneSerializer.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/PrefabRef.h"
#include "engine/scene/detail/JsonValues.h"
#include "engine/scene/detail/ObjectBuilder.h"
#include "engine/scene/detail/ObjectWriter.h"
#include "engine/scene/detail/PrefabCache.h"
#include "engine/scene/detail/ProjectSettings.h"

#include <atomic>
#include <unordered_map>

namespace engine {

using namespace detail;

namespace {

// Last step shared by prefabs and copies. SetActive comes after the name and placement, so Awake
// and OnEnable already see the final ones. An unset position or rotation leaves what the build
// gave the object.
GameObject* Place(BuiltObject built, const std::optional<Vector3>& position,
                  const std::optional<Quaternion>& rotation) {
    built.root->SetName(built.root->GetName() + "(Clone)");
    if (position) built.root->transform().SetPosition(*position);
    if (rotation) built.root->transform().SetRotation(*rotation);
    built.root->SetActive(built.active);
    return built.root;
}

std::atomic<bool> strictChecks{false};

// A child has to live in its parent's scene, which need not be the active one.
Scene& TargetScene(Transform* parent) {
    return parent ? parent->gameObject().scene() : World::Current().ActiveScene();
}

} // namespace

// ---------------------------------------------------------------------------------------------

void BuiltScene::Activate() {
    // Activating one root runs component code that may destroy a later root, so each is tested
    // just before its own turn.
    for (auto& [root, active] : roots)
        if (root->IsAlive()) root->SetActive(active);
}

// Checks syntax only. A file holding a bare list parses here and is refused later by Build.
ParsedFile SceneSerializer::Parse(std::string_view text, std::string file, std::string& error) {
    auto doc = std::make_shared<detail::PrefabDocument>();
    doc->file = std::move(file);
    try {
        doc->root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Not only syntax: a number too large for a double ("1e999") fails here too.
        error = doc->file + ": not valid JSON: " + e.what();
        return nullptr;
    }
    return doc;
}

// Failures go into `error` and are not logged, so a load job can run this on a worker and leave
// the reporting to the main thread.
ParsedFile SceneSerializer::Read(const std::string& assetPath, std::string& error) {
    std::string text;
    try {
        text = Assets::ReadText(assetPath);
    } catch (const std::exception& e) {
        error = assetPath + ": " + e.what();
        return nullptr;
    }
    return Parse(text, assetPath, error);
}

// `file` must not be null. The builder refers to the scene, so the scene is declared first and
// outlives it.
std::optional<BuiltScene> SceneSerializer::Build(const ParsedFile& file, std::string sceneName) {
    auto scene = std::make_unique<Scene>(std::move(sceneName));
    ObjectBuilder builder(file->file, *scene, RefMode::Paths);
    try {
        const Json& root = file->root;
        if (!root.is_object()) builder.Fail("top level", "expected {\"objects\": [...]}");
        for (auto& [key, value] : root.items())
            if (key != "objects") builder.Fail("top level, field " + Quoted(key), "unknown field");
        // A missing "objects" key is accepted: `{}` builds an empty scene with no roots.
        if (auto it = root.find("objects"); it != root.end()) {
            if (!it->is_array())
                builder.Fail("top level, field \"objects\"", "expected a list, got " + Describe(*it));
            for (auto& object : *it) builder.BuildObject(object, nullptr);
        }
        // Waits until all objects exist, because a reference may name one that stands later in the
        // file.
        builder.ResolveReferences();
        auto findings = builder.CheckFieldValues();
        // Read once, so a change of the setting during the loop cannot treat findings of one load
        // differently.
        const bool strict = strictChecks.load();
        for (auto& [object, line] : findings) {
            std::string message = "Scene " + Quoted(scene->name()) + ": " + line;
            if (strict)
                Log::Error(message, object);
            else
                Log::Warning(message + " (the value is kept)", object);
        }
        // Fails after the loop, so a strict load with three bad values logs all three before it is
        // given up.
        if (strict && !findings.empty())
            builder.Fail("strict checks",
                         std::to_string(findings.size()) + " field value(s) cannot work (see above)");
        BuiltScene built;
        built.roots = builder.ApplyActiveFlags();
        built.scene = std::move(scene);
        return built;
    } catch (const std::exception& e) {
        // Must run while the scene still exists; the scene is destroyed on return.
        builder.Abandon();
        Log::Error(std::string("Scene load failed: ") + e.what());
    }
    return std::nullopt;
}

std::optional<BuiltScene> SceneSerializer::LoadScene(std::string_view sceneName) {
    std::string error;
    ParsedFile file = Read("scenes/" + std::string(sceneName) + ".json", error);
    if (!file) {
        Log::Error("Scene load failed: " + error);
        return std::nullopt;
    }
    return Build(file, std::string(sceneName));
}

ParsedFile SceneSerializer::LoadPrefab(const std::string& assetPath) {
    std::string error;
    ParsedFile file = LoadPrefabChecked(assetPath, error);
    if (!file) Log::Error("Prefab load failed: " + error);
    return file;
}

void SceneSerializer::SetStrictChecks(bool strict) {
    strictChecks = strict;
}

bool SceneSerializer::StrictChecks() {
    return strictChecks.load();
}

void SceneSerializer::ClearCache() {
    ClearPrefabCache();
    ProjectSettings::ClearCache();
}

GameObject* SceneSerializer::Instantiate(const PrefabRef& prefab, Transform* parent,
                                         const std::optional<Vector3>& position,
                                         const std::optional<Quaternion>& rotation) {
    if (!prefab) {
        Log::Error("Instantiate: the prefab reference is empty");
        return nullptr;
    }
    // A document already attached to the reference wins over the prefab cache, so ClearCache does
    // not affect such a reference. One loaded here is not stored back into it.
    ParsedFile file = prefab.Document() ? prefab.Document() : LoadPrefab(prefab.Path());
    if (!file) return nullptr;
    std::string error;
    BuiltObject built =
        BuildSingle(file->file, file->root, TargetScene(parent), parent, RefMode::Paths, nullptr, error);
    if (!built.root) {
        Log::Error("Instantiate failed: " + error);
        return nullptr;
    }
    return Place(built, position, rotation);
}

// Writes the original to a JSON tree in memory and builds a new object from that. The numbering
// below and the builder's creation order must agree, or references inside the copy would point at
// the wrong objects.
GameObject* SceneSerializer::Copy(const GameObject& original, Transform* parent,
                                  const std::optional<Vector3>& position,
                                  const std::optional<Quaternion>& rotation) {
    // Number the subtree in the order the builder will recreate it, so that references inside it
    // can point at the copies.
    std::unordered_map<const GameObject*, std::size_t> index;
    std::vector<const GameObject*> order;
    std::vector<const GameObject*> stack{&original};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        index[o] = order.size();
        order.push_back(o);
        auto& children = o->transform().Children();
        // Pushed in reverse so that the first child is popped first. For A with children B and C,
        // and D under B, the numbers are A 0, B 1, D 2, C 3.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    std::vector<Ref<GameObject>> externals;
    // Gives null for no target, the number within the subtree for an inner one, and otherwise a
    // position in `externals`, which BuildSingle receives to find the live target. The first
    // outside reference becomes {"$external": 0}.
    RefEncoder encode = [&](GameObject* target) -> Json {
        if (!target) return nullptr;
        if (auto it = index.find(target); it != index.end()) return Json{{"$index", it->second}};
        externals.emplace_back(target);
        return Json{{"$external", externals.size() - 1}};
    };
    ProjectSettings project = ProjectSettings::Load();
    Json description = WriteObject(original, encode, project, true);
    std::string error;
    BuiltObject built = BuildSingle("copy of " + Quoted(original.GetName()), description, TargetScene(parent),
                                    parent, RefMode::Copy, &externals, error);
    if (!built.root) {
        Log::Error("Instantiate failed: " + error, &original);
        return nullptr;
    }
    // The copy becomes a root, so local values would lose the old parent's share. With an
    // unrotated, unscaled parent at x = 10 and the original at local x = 1, the copy is set to x =
    // 11.
    if (!position && !rotation && !parent) {
        // A plain copy stands where the original stands.
        built.root->transform().SetPosition(original.transform().position());
        built.root->transform().SetRotation(original.transform().rotation());
    }
    return Place(built, position, rotation);
}

std::string SceneSerializer::Save(const Scene& scene) {
    ProjectSettings project = ProjectSettings::Load();
    Json objects = Json::array();
    for (GameObject* root : scene.RootObjects()) {
        // Roots already marked for destruction are left out of the saved text.
        if (root->IsDestroyPending()) continue;
        RefEncoder encode = [&](GameObject* target) -> Json {
            if (!target) return nullptr;
            // Paths are looked up within one scene, so a target elsewhere, such as in the
            // persistent scene, has no path to write.
            if (&target->scene() != &scene) {
                Log::Warning("A reference to " + Quoted(target->GetName()) +
                             " outside the scene cannot be saved; it is written as null");
                return nullptr;
            }
            return ObjectPath(*target);
        };
        objects.push_back(WriteObject(*root, encode, project, false));
    }
    return Json{{"objects", std::move(objects)}}.dump(2);
}

// Reference paths are made relative to `object`, so the text does not depend on where the object
// stood in its scene. The object itself counts as an inner target.
std::string SceneSerializer::SaveObject(const GameObject& object) {
    ProjectSettings project = ProjectSettings::Load();
    RefEncoder encode = [&](GameObject* target) -> Json {
        if (!target) return nullptr;
        if (target != &object && !target->transform().IsChildOf(object.transform())) {
            Log::Warning("A reference to " + Quoted(target->GetName()) +
                         " outside the saved object cannot be saved; it is written as null");
            return nullptr;
        }
        return ObjectPath(*target, &object);
    };
    return WriteObject(object, encode, project, false).dump(2);
}

// The heading line makes this text invalid as JSON; use Save for text that is to be loaded again.
std::string SceneSerializer::Dump(const Scene& scene) {
    return "Scene " + Quoted(scene.name()) + "\n" + Save(scene) + "\n";
}

} // namespace engine
