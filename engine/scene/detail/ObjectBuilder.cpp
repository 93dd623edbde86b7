#include "engine/scene/detail/ObjectBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/detail/ComponentReader.h"

#include <algorithm>

namespace engine::detail {

std::string ObjectPath(const GameObject& object, const GameObject* fileRoot) {
    std::string path = object.GetName();
    const Transform* t = &object.transform();
    while (t->parent() && &t->gameObject() != fileRoot) {
        t = t->parent();
        path = t->gameObject().GetName() + "/" + path;
    }
    return path;
}

ObjectBuilder::ObjectBuilder(std::string file, Scene& scene, RefMode mode,
                             const std::vector<Ref<GameObject>>* externals)
    : file(std::move(file)), scene(scene), mode(mode), externals(externals), project(ProjectSettings::Load()) {}

void ObjectBuilder::Fail(const std::string& where, const std::string& what) const {
    throw LoadError(file + ": " + where + ": " + what);
}

GameObject& ObjectBuilder::BuildObject(const Json& j, Transform* parent, const std::string& parentPath) {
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

void ObjectBuilder::ResolveReferences() {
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

std::vector<std::pair<GameObject*, bool>> ObjectBuilder::ApplyActiveFlags() {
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

void ObjectBuilder::Abandon() {
    auto& world = World::Current();
    for (GameObject* root : fileRoots)
        if (root->IsAlive()) world.DestroyNow(*root);
    fileRoots.clear();
    created.clear();
}
void ObjectBuilder::CheckRefValue(const Json& value, const std::string& where) const {
    if (value.is_null() || value.is_string()) return;
    if (mode == RefMode::Copy && value.is_object() &&
        (value.contains("$index") || value.contains("$external")))
        return;
    Fail(where, "expected an object path or null, got " + Describe(value));
}

GameObject* ObjectBuilder::Lookup(const Json& value, const std::string& where) const {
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

GameObject* ObjectBuilder::FindByPath(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (GameObject* root : fileRoots) {
        if (root->GetName() != rootName) continue;
        if (slash == std::string_view::npos) return root;
        if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

void ObjectBuilder::ReadTransform(const Json& value, GameObject& go, const std::string& where) {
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

void ObjectBuilder::BuildComponent(const Json& j, GameObject& go, const std::string& path, std::size_t index) {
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
    ReadComponentFields(*this, j, where + ", component " + Quoted(entry->name), *entry, component);
}

BuiltObject BuildSingle(const std::string& file, const Json& object, Scene& scene, Transform* parent,
                        RefMode mode, const std::vector<Ref<GameObject>>* externals, std::string& error) {
    ObjectBuilder builder(file, scene, mode, externals);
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

} // namespace engine::detail
