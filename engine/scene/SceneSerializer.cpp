#include "engine/scene/SceneSerializer.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/AssetLoaders.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/PrefabRef.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace engine {

using Json = nlohmann::ordered_json;

namespace detail {
struct PrefabDocument {
    std::string file; ///< asset path, for messages
    Json root;
};
} // namespace detail

namespace {

constexpr int kLayerCount = 32;

/// A failed load: the message already names the file, the object and the field.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Reads and checks a prefab file (cached); null with `error` set when it does not load.
ParsedFile LoadPrefabChecked(const std::string& assetPath, std::string& error);

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::string Describe(const Json& value) {
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

/// Floats go out in their shortest spelling ("0.1", not "0.10000000149011612").
Json FloatJson(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Project settings: the tags and layers a file may name.

struct ProjectSettings {
    std::vector<std::string> tags;
    std::vector<std::string> layers;

    static ProjectSettings Load();
    static ProjectSettings Read() {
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
                    for (auto& l : j["layers"]) p.layers.push_back(l.is_string() ? l.get<std::string>() : "");
                }
            }
        } catch (const std::exception& e) {
            Log::Warning(std::string("project.json could not be read, using the built-in tags and layers: ") +
                         e.what());
        }
        p.layers.resize(kLayerCount);
        return p;
    }
    bool HasTag(std::string_view tag) const {
        for (auto& t : tags)
            if (t == tag) return true;
        return false;
    }
    int LayerIndex(std::string_view name) const {
        for (int i = 0; i < kLayerCount; ++i)
            if (!layers[static_cast<std::size_t>(i)].empty() && layers[static_cast<std::size_t>(i)] == name)
                return i;
        return -1;
    }
};

struct ProjectCache {
    std::mutex mutex;
    std::map<std::string, ProjectSettings> byRoot; // per mounted asset root
};
ProjectCache& Projects() {
    static ProjectCache cache;
    return cache;
}

ProjectSettings ProjectSettings::Load() {
    std::string root = Assets::MountedPath();
    auto& cache = Projects();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.byRoot.find(root); it != cache.byRoot.end()) return it->second;
    }
    ProjectSettings p = Read();
    std::lock_guard lock(cache.mutex);
    cache.byRoot[root] = p;
    return p;
}

// ---------------------------------------------------------------------------------------------
// The path of an object from a root of its file, and lookups by such a path.

std::string ObjectPath(const GameObject& object, const GameObject* fileRoot = nullptr) {
    std::string path = object.GetName();
    const Transform* t = &object.transform();
    while (t->parent() && &t->gameObject() != fileRoot) {
        t = t->parent();
        path = t->gameObject().GetName() + "/" + path;
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Building objects from a file.

enum class RefMode { Paths, Copy };

class Builder;

/// Reads one component's (or record's) fields from its JSON object.
class ReadVisitor final : public FieldVisitor {
public:
    ReadVisitor(Builder& builder, const Json& node, std::string context)
        : builder(builder), context(std::move(context)) {
        stack.push_back({&node, {}});
    }
    bool IsReading() const override { return true; }
    /// Fails on keys of the top object that no field took (`reserved` keys are the loader's own).
    void CheckUnknown(std::initializer_list<std::string_view> reserved);

protected:
    void Visit(std::string_view name, bool& value) override {
        if (const Json* j = Take(name)) {
            if (!j->is_boolean()) Fail(name, "expected true or false, got " + Describe(*j));
            value = j->get<bool>();
        }
    }
    void Visit(std::string_view name, int& value) override {
        if (const Json* j = Take(name)) {
            bool fits =
                j->is_number_integer() &&
                (j->is_number_unsigned()
                     ? j->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                     : j->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                           j->get<std::int64_t>() <= std::numeric_limits<int>::max());
            if (!fits) Fail(name, "expected a 32-bit integer, got " + Describe(*j));
            value = static_cast<int>(j->get<std::int64_t>());
        }
    }
    void Visit(std::string_view name, float& value) override {
        if (const Json* j = Take(name)) value = static_cast<float>(Number(name, *j));
    }
    void Visit(std::string_view name, double& value) override {
        if (const Json* j = Take(name)) value = Number(name, *j);
    }
    void Visit(std::string_view name, std::string& value) override {
        if (const Json* j = Take(name)) {
            if (!j->is_string()) Fail(name, "expected a string, got " + Describe(*j));
            value = j->get<std::string>();
        }
    }
    void Visit(std::string_view name, glm::vec2& value) override { Vector(name, &value.x, 2); }
    void Visit(std::string_view name, glm::vec3& value) override { Vector(name, &value.x, 3); }
    void Visit(std::string_view name, glm::vec4& value) override { Vector(name, &value.x, 4); }
    void Visit(std::string_view name, glm::quat& value) override {
        glm::vec3 euler;
        if (Vector(name, &euler.x, 3)) value = Quat::Euler(euler);
    }
    void Visit(std::string_view name, glm::ivec3& value) override {
        if (const Json* j = Take(name)) {
            if (!j->is_array() || j->size() != 3) Fail(name, "expected 3 integers, got " + Describe(*j));
            for (int i = 0; i < 3; ++i) {
                const Json& c = (*j)[static_cast<std::size_t>(i)];
                if (!c.is_number_integer()) Fail(name, "expected 3 integers, got " + Describe(*j));
                value[i] = static_cast<int>(c.get<std::int64_t>());
            }
        }
    }
    void VisitEnum(std::string_view name, std::int64_t& value, std::span<const EnumName> names) override {
        const Json* j = Take(name);
        if (!j) return;
        if (j->is_string()) {
            for (auto& n : names)
                if (n.name == j->get<std::string>()) {
                    value = n.value;
                    return;
                }
        }
        std::string allowed;
        for (auto& n : names) allowed += (allowed.empty() ? "" : ", ") + std::string(n.name);
        Fail(name, "expected one of " + allowed + ", got " + Describe(*j));
    }
    void VisitRecord(std::string_view name, RecordAccess& record) override {
        const Json* j = Take(name);
        if (!j) return;
        if (!j->is_object()) Fail(name, "expected an object, got " + Describe(*j));
        Push(name);
        stack.push_back({j, {}});
        record.Reflect(*this);
        CheckUnknownKeys({});
        stack.pop_back();
        path.pop_back();
    }
    void VisitList(std::string_view name, ListAccess& list) override {
        const Json* j = Take(name);
        if (!j) return;
        if (!j->is_array()) Fail(name, "expected a list, got " + Describe(*j));
        list.Resize(j->size());
        Push(name);
        for (std::size_t i = 0; i < j->size(); ++i) {
            path.push_back("[" + std::to_string(i) + "]");
            stack.push_back({&(*j)[i], {}});
            list.VisitElement(*this, i);
            stack.pop_back();
            path.pop_back();
        }
        path.pop_back();
    }
    void VisitObjectRef(std::string_view name, ObjectRefAccess& ref) override;
    void VisitPrefab(std::string_view name, PrefabRef& prefab) override;
    void VisitAsset(std::string_view name, AssetAccess& asset) override;
    void VisitMethodCall(std::string_view name, MethodCall& call) override;

private:
    struct Level {
        const Json* node;
        std::set<std::string, std::less<>> seen;
    };

    /// The value of field `name` in the current object (the current element for an empty name).
    const Json* Take(std::string_view name) {
        Level& level = stack.back();
        if (name.empty()) return level.node;
        if (!level.node->is_object()) return nullptr;
        auto it = level.node->find(std::string(name));
        if (it == level.node->end()) return nullptr;
        level.seen.insert(std::string(name));
        return &*it;
    }
    double Number(std::string_view name, const Json& j) {
        if (!j.is_number()) Fail(name, "expected a number, got " + Describe(j));
        return j.get<double>();
    }
    bool Vector(std::string_view name, float* out, int count) {
        const Json* j = Take(name);
        if (!j) return false;
        auto bad = [&] { Fail(name, "expected " + std::to_string(count) + " numbers, got " + Describe(*j)); };
        if (!j->is_array() || j->size() != static_cast<std::size_t>(count)) bad();
        for (int i = 0; i < count; ++i) {
            const Json& c = (*j)[static_cast<std::size_t>(i)];
            if (!c.is_number()) bad();
            out[i] = c.get<float>();
        }
        return true;
    }
    void Push(std::string_view name) {
        if (!name.empty())
            path.emplace_back(name);
        else
            path.emplace_back(); // an element's record: its "[i]" is already on the path
    }
    void CheckUnknownKeys(std::initializer_list<std::string_view> reserved) {
        const Level& level = stack.back();
        for (auto& [key, value] : level.node->items()) {
            bool known = level.seen.count(key) > 0;
            for (auto r : reserved) known = known || r == key;
            if (!known) Fail(key, "unknown field");
        }
    }

public:
    /// "destructionGS.minCollisionMag", "points[2].x".
    std::string FieldPath(std::string_view name) const {
        std::string out;
        for (auto& part : path) {
            if (part.empty()) continue;
            if (part[0] != '[' && !out.empty()) out += '.';
            out += part;
        }
        if (!name.empty()) {
            if (!out.empty()) out += '.';
            out += name;
        }
        return out;
    }
    [[noreturn]] void Fail(std::string_view name, const std::string& what) const;

private:
    Builder& builder;
    std::string context;
    std::vector<Level> stack;
    std::vector<std::string> path;
};

class Builder {
public:
    Builder(std::string file, Scene& scene, RefMode mode,
            const std::vector<Ref<GameObject>>* externals = nullptr)
        : file(std::move(file)), scene(scene), mode(mode), externals(externals),
          project(ProjectSettings::Load()) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw LoadError(file + ": " + where + ": " + what);
    }

    /// Builds one object (inactive) and its children from the file.
    GameObject& BuildObject(const Json& j, Transform* parent, const std::string& parentPath) {
        if (!j.is_object())
            Fail(parentPath.empty() ? "root" : "object " + Quoted(parentPath),
                 "expected an object, got " + Describe(j));
        std::string name = "GameObject";
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string())
                Fail("object under " + Quoted(parentPath), "field \"name\": expected a string");
            name = it->get<std::string>();
        }
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        std::string where = "object " + Quoted(path);

        GameObject& go = scene.CreateGameObject(name);
        go.SetActive(false);
        created.push_back(&go);
        if (parent)
            go.transform().SetParent(parent, false);
        else
            fileRoots.push_back(&go);

        bool active = true;
        for (auto& [key, value] : j.items()) {
            auto field = [&](const std::string& what) { Fail(where + ", field " + Quoted(key), what); };
            if (key == "name") {
            } else if (key == "tag") {
                if (!value.is_string()) field("expected a string, got " + Describe(value));
                if (!project.HasTag(value.get<std::string>()))
                    field("unknown tag " + Quoted(value.get<std::string>()) + " (not in project.json)");
                go.tag = value.get<std::string>();
            } else if (key == "layer") {
                if (value.is_number_integer()) {
                    auto index = value.get<std::int64_t>();
                    if (index < 0 || index >= kLayerCount)
                        field("layer " + Describe(value) + " is not 0..31");
                    go.layer = static_cast<int>(index);
                } else if (value.is_string()) {
                    int index = project.LayerIndex(value.get<std::string>());
                    if (index < 0)
                        field("unknown layer " + Quoted(value.get<std::string>()) + " (not in project.json)");
                    go.layer = index;
                } else {
                    field("expected a layer name or number, got " + Describe(value));
                }
            } else if (key == "active") {
                if (!value.is_boolean()) field("expected true or false, got " + Describe(value));
                active = value.get<bool>();
            } else if (key == "transform") {
                ReadTransform(value, go, where);
            } else if (key == "components" || key == "children") {
            } else {
                field("unknown field");
            }
        }
        activeFlags.push_back({&go, active});

        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array())
                Fail(where + ", field \"components\"", "expected a list, got " + Describe(*it));
            for (std::size_t i = 0; i < it->size(); ++i) BuildComponent((*it)[i], go, path, i);
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array())
                Fail(where + ", field \"children\"", "expected a list, got " + Describe(*it));
            for (auto& child : *it) BuildObject(child, &go.transform(), path);
        }
        return go;
    }

    /// Points every reference of the file at its target; fails on the first dangling one.
    void ResolveReferences() {
        for (auto& pending : refs) {
            GameObject* target = Lookup(pending.value, pending.where);
            if (!pending.access->Assign(target))
                Fail(pending.where, "object " + Quoted(ObjectPath(*target)) + " has no " +
                                        ComponentRegistry::NameOf(pending.access->ReferredType()) +
                                        " component");
        }
        for (auto& pending : calls) {
            GameObject* target = pending.call->target.Get();
            if (!target) {
                pending.call->call = nullptr;
                continue;
            }
            Component* component = pending.entry->find(*target);
            if (!component)
                Fail(pending.where, "object " + Quoted(ObjectPath(*target)) + " has no " +
                                        pending.entry->name + " component");
            Ref<Component> receiver(component);
            auto method = *pending.method;
            pending.call->call = [receiver, method] {
                if (receiver) method(*receiver);
            };
        }
    }

    /// Sets the active flags below the roots (no hooks run: the roots are still inactive) and returns
    /// the roots with their own flags.
    std::vector<std::pair<GameObject*, bool>> ApplyActiveFlags() {
        std::vector<std::pair<GameObject*, bool>> roots;
        for (auto& [go, active] : activeFlags) {
            bool isRoot = std::find(fileRoots.begin(), fileRoots.end(), go) != fileRoots.end();
            if (isRoot)
                roots.push_back({go, active});
            else
                go->SetActive(active);
        }
        return roots;
    }

    /// Removes what a failed build made (nothing was awake yet, so no hooks run).
    void Abandon() {
        auto& world = World::Current();
        for (GameObject* root : fileRoots)
            if (root->IsAlive()) world.DestroyNow(*root);
        fileRoots.clear();
        created.clear();
    }

    struct PendingRef {
        std::unique_ptr<ObjectRefAccess> access;
        Json value;
        std::string where;
    };
    struct PendingCall {
        MethodCall* call;
        const ComponentRegistry::Entry* entry;
        const std::function<void(Component&)>* method;
        std::string where;
    };

    std::string file;
    Scene& scene;
    RefMode mode;
    const std::vector<Ref<GameObject>>* externals;
    ProjectSettings project;
    std::vector<GameObject*> created;
    std::vector<GameObject*> fileRoots;
    std::vector<std::pair<GameObject*, bool>> activeFlags;
    std::vector<PendingRef> refs;
    std::vector<PendingCall> calls;

    /// Checks the shape of a reference value now, so that the error names the field at once.
    void CheckRefValue(const Json& value, const std::string& where) const {
        if (value.is_null() || value.is_string()) return;
        if (mode == RefMode::Copy && value.is_object() &&
            (value.contains("$index") || value.contains("$external")))
            return;
        Fail(where, "expected an object path or null, got " + Describe(value));
    }

    GameObject* Lookup(const Json& value, const std::string& where) const {
        if (value.is_null()) return nullptr;
        if (value.is_object()) {
            if (auto it = value.find("$index"); it != value.end()) return created.at(it->get<std::size_t>());
            auto slot = value.at("$external").get<std::size_t>();
            return externals ? externals->at(slot).Get() : nullptr;
        }
        std::string path = value.get<std::string>();
        if (path.empty()) return nullptr;
        if (GameObject* found = FindByPath(path)) return found;
        Fail(where, "no object " + Quoted(path) + " in the file");
    }

    GameObject* FindByPath(std::string_view path) const {
        auto slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        for (GameObject* root : fileRoots) {
            if (root->GetName() != rootName) continue;
            if (slash == std::string_view::npos) return root;
            if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }

private:
    void ReadTransform(const Json& value, GameObject& go, const std::string& where) {
        if (!value.is_object())
            Fail(where + ", field \"transform\"", "expected an object, got " + Describe(value));
        for (auto& [key, v] : value.items()) {
            auto vec3 = [&]() {
                if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
                    !v[2].is_number())
                    Fail(where + ", field " + Quoted("transform." + key),
                         "expected 3 numbers, got " + Describe(v));
                return Vector3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
            };
            if (key == "position")
                go.transform().SetLocalPosition(vec3());
            else if (key == "rotation")
                go.transform().SetLocalRotation(Quat::Euler(vec3()));
            else if (key == "scale")
                go.transform().SetLocalScale(vec3());
            else
                Fail(where + ", field " + Quoted("transform." + key), "unknown field");
        }
    }

    void BuildComponent(const Json& j, GameObject& go, const std::string& path, std::size_t index) {
        std::string where = "object " + Quoted(path);
        std::string slot = "components[" + std::to_string(index) + "]";
        if (!j.is_object()) Fail(where + ", field " + Quoted(slot), "expected an object, got " + Describe(j));
        auto type = j.find("type");
        if (type == j.end() || !type->is_string())
            Fail(where + ", field " + Quoted(slot + ".type"), "expected a component type name");
        const ComponentRegistry::Entry* entry = ComponentRegistry::Find(type->get<std::string>());
        if (!entry)
            Fail(where + ", field " + Quoted(slot + ".type"),
                 "unknown component type " + Quoted(type->get<std::string>()));
        Component& component = go.AddComponent(entry->create());
        if (auto enabled = j.find("enabled"); enabled != j.end()) {
            if (!enabled->is_boolean())
                Fail(where + ", component " + Quoted(entry->name) + ", field \"enabled\"",
                     "expected true or false, got " + Describe(*enabled));
            component.SetEnabled(enabled->get<bool>());
        }
        ReadVisitor reader(*this, j, where + ", component " + Quoted(entry->name));
        entry->reflect(component, reader);
        reader.CheckUnknown({"type", "enabled"});
    }
};

void ReadVisitor::CheckUnknown(std::initializer_list<std::string_view> reserved) {
    CheckUnknownKeys(reserved);
}

void ReadVisitor::Fail(std::string_view name, const std::string& what) const {
    builder.Fail(context + ", field " + Quoted(FieldPath(name)), what);
}

void ReadVisitor::VisitObjectRef(std::string_view name, ObjectRefAccess& ref) {
    const Json* j = Take(name);
    if (!j) return;
    std::string where = context + ", field " + Quoted(FieldPath(name));
    builder.CheckRefValue(*j, where);
    builder.refs.push_back({ref.Clone(), *j, where});
}

void ReadVisitor::VisitPrefab(std::string_view name, PrefabRef& prefab) {
    const Json* j = Take(name);
    if (!j) return;
    if (j->is_null()) {
        prefab = PrefabRef();
        return;
    }
    if (!j->is_string()) Fail(name, "expected a prefab path or null, got " + Describe(*j));
    std::string path = j->get<std::string>();
    prefab = PrefabRef(path);
    if (path.empty()) return;
    if (!Assets::Exists(path)) Fail(name, "no prefab file " + Quoted(path));
    // The prefab is read and checked with the file that names it, so that a broken prefab fails
    // the scene load instead of the first Instantiate in the middle of a level.
    std::string error;
    prefab.SetDocument(LoadPrefabChecked(path, error));
    if (!prefab.Document()) Fail(name, "prefab " + Quoted(path) + " does not load: " + error);
}

void ReadVisitor::VisitAsset(std::string_view name, AssetAccess& asset) {
    const Json* j = Take(name);
    if (!j) return;
    if (j->is_null()) {
        asset.Set(nullptr);
        return;
    }
    if (!j->is_string()) Fail(name, "expected an asset path or null, got " + Describe(*j));
    std::string path = j->get<std::string>();
    if (path.empty()) {
        asset.Set(nullptr);
        return;
    }
    if (!AssetLoaders::Has(asset.AssetType()))
        Fail(name, "no loader for assets of type " + ComponentRegistry::NameOf(asset.AssetType()));
    std::shared_ptr<void> loaded = AssetLoaders::Load(asset.AssetType(), path);
    if (!loaded) Fail(name, "asset " + Quoted(path) + " could not be loaded");
    asset.Set(std::move(loaded));
}

void ReadVisitor::VisitMethodCall(std::string_view name, MethodCall& call) {
    const Json* j = Take(name);
    if (!j) return;
    if (!j->is_object()) Fail(name, "expected {\"target\", \"component\", \"method\"}, got " + Describe(*j));
    for (auto& [key, value] : j->items())
        if (key != "target" && key != "component" && key != "method")
            Fail(std::string(name) + "." + key, "unknown field");
    auto text = [&](const char* key) {
        auto it = j->find(key);
        if (it == j->end() || !it->is_string())
            Fail(std::string(name) + "." + key, std::string("expected a string"));
        return it->get<std::string>();
    };
    call.component = text("component");
    call.method = text("method");
    const ComponentRegistry::Entry* entry = ComponentRegistry::Find(call.component);
    if (!entry) Fail(std::string(name) + ".component", "unknown component type " + Quoted(call.component));
    const auto* method = ComponentRegistry::FindMethod(*entry, call.method);
    if (!method)
        Fail(std::string(name) + ".method",
             "no click method " + Quoted(call.method) + " registered for " + entry->name);
    std::string where = context + ", field " + Quoted(FieldPath(name) + ".target");
    Json target = j->contains("target") ? (*j)["target"] : Json();
    builder.CheckRefValue(target, where);
    call.targetPath = target.is_string() ? target.get<std::string>() : std::string();
    MethodCall* slot = &call;
    struct Access final : ObjectRefAccess {
        MethodCall* c;
        explicit Access(MethodCall* c) : c(c) {}
        GameObject* Target() const override { return c->target.Get(); }
        bool Assign(GameObject* t) override {
            c->target.Reset(t);
            return true;
        }
        const std::type_info& ReferredType() const override { return typeid(GameObject); }
        std::unique_ptr<ObjectRefAccess> Clone() const override { return std::make_unique<Access>(c); }
    };
    builder.refs.push_back({std::make_unique<Access>(slot), target, where});
    builder.calls.push_back({slot, entry, method, where});
}

// ---------------------------------------------------------------------------------------------
// Writing objects out.

class WriteVisitor final : public FieldVisitor {
public:
    using RefEncoder = std::function<Json(GameObject*)>;
    WriteVisitor(Json& out, const RefEncoder& encode) : current(&out), encode(encode) {}
    bool IsReading() const override { return false; }

protected:
    void Visit(std::string_view name, bool& value) override { Put(name, value); }
    void Visit(std::string_view name, int& value) override { Put(name, value); }
    void Visit(std::string_view name, float& value) override { Put(name, FloatJson(value)); }
    void Visit(std::string_view name, double& value) override { Put(name, value); }
    void Visit(std::string_view name, std::string& value) override { Put(name, value); }
    void Visit(std::string_view name, glm::vec2& value) override { Put(name, Floats(&value.x, 2)); }
    void Visit(std::string_view name, glm::vec3& value) override { Put(name, Floats(&value.x, 3)); }
    void Visit(std::string_view name, glm::vec4& value) override { Put(name, Floats(&value.x, 4)); }
    void Visit(std::string_view name, glm::quat& value) override {
        glm::vec3 euler = Quat::EulerAngles(value);
        Put(name, Floats(&euler.x, 3));
    }
    void Visit(std::string_view name, glm::ivec3& value) override {
        Put(name, Json::array({value.x, value.y, value.z}));
    }
    void VisitEnum(std::string_view name, std::int64_t& value, std::span<const EnumName> names) override {
        for (auto& n : names)
            if (n.value == value) return Put(name, std::string(n.name));
        Put(name, value);
    }
    void VisitRecord(std::string_view name, RecordAccess& record) override {
        Json object = Json::object();
        Json* outer = current;
        current = &object;
        record.Reflect(*this);
        current = outer;
        Put(name, std::move(object));
    }
    void VisitList(std::string_view name, ListAccess& list) override {
        Json array = Json::array();
        Json* outer = current;
        current = &array;
        for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(*this, i);
        current = outer;
        Put(name, std::move(array));
    }
    void VisitObjectRef(std::string_view name, ObjectRefAccess& ref) override {
        Put(name, encode(ref.Target()));
    }
    void VisitPrefab(std::string_view name, PrefabRef& prefab) override {
        Put(name, prefab ? Json(prefab.Path()) : Json());
    }
    void VisitAsset(std::string_view name, AssetAccess& asset) override {
        std::string path = AssetLoaders::PathOf(asset.AssetType(), asset.Get());
        Put(name, path.empty() ? Json() : Json(path));
    }
    void VisitMethodCall(std::string_view name, MethodCall& call) override {
        Json object = Json::object();
        object["target"] = encode(call.target.Get());
        object["component"] = call.component;
        object["method"] = call.method;
        Put(name, std::move(object));
    }

private:
    void Put(std::string_view name, Json value) {
        if (name.empty())
            current->push_back(std::move(value));
        else
            (*current)[std::string(name)] = std::move(value);
    }
    static Json Floats(const float* v, int n) {
        Json a = Json::array();
        for (int i = 0; i < n; ++i) a.push_back(FloatJson(v[i]));
        return a;
    }

    Json* current;
    const RefEncoder& encode;
};

Json Vec3Json(Vector3 v) {
    return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
}

Json WriteObject(const GameObject& go, const WriteVisitor::RefEncoder& encode, const ProjectSettings& project,
                 bool layerByIndex) {
    Json j = Json::object();
    j["name"] = go.GetName();
    if (go.tag != "Untagged") j["tag"] = go.tag;
    if (go.layer != 0) {
        const std::string& layerName = project.layers[static_cast<std::size_t>(go.layer) % kLayerCount];
        if (layerByIndex || layerName.empty())
            j["layer"] = go.layer;
        else
            j["layer"] = layerName;
    }
    if (!go.activeSelf()) j["active"] = false;
    Transform& t = go.transform();
    Json transform = Json::object();
    transform["position"] = Vec3Json(t.localPosition());
    transform["rotation"] = Vec3Json(t.localEulerAngles());
    transform["scale"] = Vec3Json(t.localScale());
    j["transform"] = std::move(transform);
    Json components = Json::array();
    for (auto& c : go.Components()) {
        if (c.get() == &t || !c->IsAlive()) continue;
        const ComponentRegistry::Entry* entry = ComponentRegistry::Find(std::type_index(typeid(*c)));
        if (!entry) {
            Log::Warning("Component " + c->TypeName() +
                             " is not registered; it is left out of the saved object",
                         c.get());
            continue;
        }
        Json cj = Json::object();
        cj["type"] = entry->name;
        if (!c->enabled()) cj["enabled"] = false;
        WriteVisitor writer(cj, encode);
        entry->reflect(*c, writer);
        components.push_back(std::move(cj));
    }
    if (!components.empty()) j["components"] = std::move(components);
    Json children = Json::array();
    for (Transform* child : t.Children())
        if (child->gameObject().IsAlive() && !child->gameObject().IsDestroyPending())
            children.push_back(WriteObject(child->gameObject(), encode, project, layerByIndex));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

// ---------------------------------------------------------------------------------------------
// Prefab cache: parsed and checked prefab files, per mounted asset root.

struct PrefabCache {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, ParsedFile> files;
    std::set<std::pair<std::string, std::string>> checking; // prefabs being checked (cycles)
};
PrefabCache& Prefabs() {
    static PrefabCache cache;
    return cache;
}

/// Builds one object description under `parent` in `scene`; activation is left to the caller.
struct BuiltObject {
    GameObject* root = nullptr;
    bool active = true;
};
BuiltObject BuildSingle(const std::string& file, const Json& object, Scene& scene, Transform* parent,
                        RefMode mode, const std::vector<Ref<GameObject>>* externals, std::string& error) {
    Builder builder(file, scene, mode, externals);
    try {
        GameObject& root = builder.BuildObject(object, nullptr, "");
        builder.ResolveReferences();
        auto roots = builder.ApplyActiveFlags();
        if (parent) root.transform().SetParent(parent, false);
        return {&root, roots.front().second};
    } catch (const LoadError& e) {
        builder.Abandon();
        error = e.what();
    } catch (const std::exception& e) {
        builder.Abandon();
        error = file + ": " + e.what();
    }
    return {};
}

GameObject* Place(BuiltObject built, const std::optional<Vector3>& position,
                  const std::optional<Quaternion>& rotation) {
    built.root->SetName(built.root->GetName() + "(Clone)");
    if (position) built.root->transform().SetPosition(*position);
    if (rotation) built.root->transform().SetRotation(*rotation);
    built.root->SetActive(built.active);
    return built.root;
}

Scene& TargetScene(Transform* parent) {
    return parent ? parent->gameObject().scene() : World::Current().ActiveScene();
}

ParsedFile LoadPrefabChecked(const std::string& assetPath, std::string& error) {
    auto key = std::make_pair(Assets::MountedPath(), assetPath);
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

} // namespace

// ---------------------------------------------------------------------------------------------

void BuiltScene::Activate() {
    for (auto& [root, active] : roots)
        if (root->IsAlive()) root->SetActive(active);
}

ParsedFile SceneSerializer::Parse(std::string_view text, std::string file, std::string& error) {
    auto doc = std::make_shared<detail::PrefabDocument>();
    doc->file = std::move(file);
    try {
        doc->root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        error = doc->file + ": not valid JSON: " + e.what();
        return nullptr;
    }
    return doc;
}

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

std::optional<BuiltScene> SceneSerializer::Build(const ParsedFile& file, std::string sceneName) {
    auto scene = std::make_unique<Scene>(std::move(sceneName));
    Builder builder(file->file, *scene, RefMode::Paths);
    try {
        const Json& root = file->root;
        if (!root.is_object()) builder.Fail("top level", "expected {\"objects\": [...]}");
        for (auto& [key, value] : root.items())
            if (key != "objects") builder.Fail("top level, field " + Quoted(key), "unknown field");
        if (auto it = root.find("objects"); it != root.end()) {
            if (!it->is_array())
                builder.Fail("top level, field \"objects\"", "expected a list, got " + Describe(*it));
            for (auto& object : *it) builder.BuildObject(object, nullptr, "");
        }
        builder.ResolveReferences();
        BuiltScene built;
        built.roots = builder.ApplyActiveFlags();
        built.scene = std::move(scene);
        return built;
    } catch (const std::exception& e) {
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

void SceneSerializer::ClearCache() {
    {
        auto& cache = Prefabs();
        std::lock_guard lock(cache.mutex);
        cache.files.clear();
    }
    auto& projects = Projects();
    std::lock_guard lock(projects.mutex);
    projects.byRoot.clear();
}

GameObject* SceneSerializer::Instantiate(const PrefabRef& prefab, Transform* parent,
                                         const std::optional<Vector3>& position,
                                         const std::optional<Quaternion>& rotation) {
    if (!prefab) {
        Log::Error("Instantiate: the prefab reference is empty");
        return nullptr;
    }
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
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    std::vector<Ref<GameObject>> externals;
    WriteVisitor::RefEncoder encode = [&](GameObject* target) -> Json {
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
        if (root->IsDestroyPending()) continue;
        WriteVisitor::RefEncoder encode = [&](GameObject* target) -> Json {
            if (!target) return nullptr;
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

std::string SceneSerializer::SaveObject(const GameObject& object) {
    ProjectSettings project = ProjectSettings::Load();
    WriteVisitor::RefEncoder encode = [&](GameObject* target) -> Json {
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

std::string SceneSerializer::Dump(const Scene& scene) {
    return "Scene " + Quoted(scene.name()) + "\n" + Save(scene) + "\n";
}

} // namespace engine
