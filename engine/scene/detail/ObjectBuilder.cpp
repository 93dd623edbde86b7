/*
 * Turns the JSON description of scene or prefab objects into live, inactive GameObjects, and
 * throws LoadError at the first thing it cannot accept. The order of calls matters: BuildObject
 * runs for each root and recurses through the children, ResolveReferences then works through the
 * queued refs and calls, since a reference may point at an object built later, and
 * ApplyActiveFlags comes last. The steps share created, fileRoots and activeFlags, which hold raw
 * pointers in build order. BuildSingle runs the whole sequence for one root and calls Abandon when
 * it fails.
 */
#include "engine/scene/detail/ObjectBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/detail/ComponentReader.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

// Walks up from the object until it meets `fileRoot` or an object without a parent, so a
// `fileRoot` that is no ancestor gives the path from the top.
std::string ObjectPath(const GameObject& object, const GameObject* fileRoot) {
    // Names are gathered first and joined once, so a deep path costs its length, not its square.
    std::vector<const std::string*> names;
    std::size_t length = 0;
    for (const Transform* t = &object.transform();; t = t->parent()) {
        names.push_back(&t->gameObject().GetName());
        // Each name counts one extra for a slash: "Canvas/WinImage" reserves 7 + 9 = 16 for 15
        // characters.
        length += names.back()->size() + 1;
        if (!t->parent() || &t->gameObject() == fileRoot) break;
    }
    std::string path;
    path.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) path += '/';
        path += **it;
    }
    return path;
}

// Neither `scene` nor `externals` is owned: both must outlive the builder's use of them. The
// project settings are copied in once, so one build checks its tags and layers against one set.
ObjectBuilder::ObjectBuilder(std::string file, Scene& scene, RefMode mode,
                             const std::vector<Ref<GameObject>>* externals)
    : file(std::move(file)), scene(scene), mode(mode), externals(externals),
      project(ProjectSettings::Load()) {}

void ObjectBuilder::Fail(const std::string& where, const std::string& what) const {
    throw LoadError(file + ": " + where + ": " + what);
}

std::string ObjectBuilder::Where(const GameObject& object) const {
    return "object " + Quoted(ObjectPath(object));
}

std::string ObjectBuilder::Where(const FieldSite& site) const {
    return Where(*site.object) + ", component " + Quoted(site.component) + ", field " + Quoted(site.field);
}

GameObject& ObjectBuilder::BuildObject(const Json& j, Transform* parent, int depth) {
    if (!j.is_object())
        Fail(parent ? Where(parent->gameObject()) : "root", "expected an object, got " + Describe(j));
    // The name is read ahead of the other keys because the object is created with it; a bad one is
    // reported under the parent, as there is no object yet to name.
    std::string name = "GameObject";
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string())
            Fail("object under " + Quoted(parent ? ObjectPath(parent->gameObject()) : std::string()),
                 "field \"name\": expected a string");
        name = it->get<std::string>();
    }

    GameObject& go = scene.CreateGameObject(name);
    // Inactive before a component is added, so none of them wakes while the file is half built.
    go.SetActive(false);
    // Recorded before its children are built, so a parent comes before its descendants: a root
    // with children A (holding B) and C gives root 0, A 1, B 2, C 3. Lookup reads "$index" as a
    // position in this list.
    created.push_back(&go);
    if (parent)
        go.transform().SetParent(parent, false);
    else
        fileRoots.push_back(&go);

    bool active = true;
    // Messages build the object's path only when they are needed.
    auto where = [&] { return Where(go); };
    // Plain fields and the transform are set in this pass, whatever their place in the file;
    // components and children wait until it is done. The empty branches keep those keys and "name"
    // from counting as unknown.
    for (auto& item : j.items()) {
        // Named references rather than a structured binding: lambdas below capture them.
        const std::string& key = item.key();
        const Json& value = item.value();
        auto field = [&](const std::string& what) { Fail(where() + ", field " + Quoted(key), what); };
        if (key == "name") {
        } else if (key == "tag") {
            if (!value.is_string()) field("expected a string, got " + Describe(value));
            if (!project.HasTag(value.get<std::string>()))
                field("unknown tag " + Quoted(value.get<std::string>()) + " (not in project.json)");
            go.tag = value.get<std::string>();
        } else if (key == "layer") {
            if (value.is_number_integer()) {
                // Checked at 64 bits before the cast: 4294967296 would become 0 as a 32-bit int
                // and pass as a valid layer.
                auto index = value.get<std::int64_t>();
                if (index < 0 || index >= kLayerCount) field("layer " + Describe(value) + " is not 0..31");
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
            ReadTransform(value, go);
        } else if (key == "components" || key == "children") {
        } else {
            field("unknown field");
        }
    }
    // Noted after the key loop, so a missing "active" counts as true.
    activeFlags.push_back({&go, active});

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array())
            Fail(where() + ", field \"components\"", "expected a list, got " + Describe(*it));
        for (std::size_t i = 0; i < it->size(); ++i) BuildComponent((*it)[i], go, i);
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) Fail(where() + ", field \"children\"", "expected a list, got " + Describe(*it));
        // A root has depth 1, so an object at level 256 may carry an empty list but no child.
        if (!it->empty() && depth >= kMaxDepth)
            Fail(where() + ", field \"children\"",
                 "objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
        for (auto& child : *it) BuildObject(child, &go.transform(), depth + 1);
    }
    return go;
}

// The first failure throws and leaves the later entries unresolved, so the caller has to discard
// the build.
void ObjectBuilder::ResolveReferences() {
    for (auto& pending : refs) {
        GameObject* target = Lookup(pending.value, pending.site);
        if (!pending.access->Assign(target))
            Fail(Where(pending.site), "object " + Quoted(ObjectPath(*target)) + " has no " +
                                          ComponentRegistry::NameOf(pending.access->ReferredType()) +
                                          " component");
    }
    // Runs after the loop above, so a target that loop assigned is already in place.
    for (auto& pending : calls) {
        GameObject* target = pending.call->target.Get();
        // A missing target is not an error: the call is left empty.
        if (!target) {
            pending.call->call = nullptr;
            continue;
        }
        Component* component = pending.entry->find(*target);
        if (!component)
            Fail(Where(pending.site),
                 "object " + Quoted(ObjectPath(*target)) + " has no " + pending.entry->name + " component");
        // The closure keeps its own copy of the method, and a Ref instead of a raw pointer. The
        // Ref is tested at each call, so a click does nothing once it is empty.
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
        // A root's flag is handed back instead of applied, since switching a root on would wake
        // its subtree while the loop is still setting the flags below it.
        if (isRoot)
            roots.push_back({go, active});
        else
            go->SetActive(active);
    }
    return roots;
}

// Findings are collected, not thrown, so one call reports them for all created objects. Components
// without a registry entry or a validate function are passed over.
std::vector<std::pair<const GameObject*, std::string>> ObjectBuilder::CheckFieldValues() const {
    std::vector<std::pair<const GameObject*, std::string>> lines;
    for (const GameObject* go : created) {
        for (const auto& component : go->Components()) {
            const ComponentRegistry::Entry* entry = ComponentRegistry::Find(typeid(*component));
            if (!entry || !entry->validate) continue;
            ValidationReport report;
            entry->validate(*component, report);
            for (const auto& finding : report.Findings())
                lines.emplace_back(go,
                                   Where(FieldSite{go, entry->name, finding.field}) + ": " + finding.problem);
        }
    }
    return lines;
}

// Only the roots are destroyed, as the other objects hang below them. `refs`, `calls` and
// `activeFlags` keep their entries, so the builder must not resolve or apply anything afterwards.
void ObjectBuilder::Abandon() {
    auto& world = World::Current();
    for (GameObject* root : fileRoots)
        if (root->IsAlive()) world.DestroyNow(*root);
    fileRoots.clear();
    created.clear();
}
// Null and strings pass in both modes; slot objects pass only in Copy mode, so a file that spells
// one is refused. Whether a path leads to an object is left to Lookup.
void ObjectBuilder::CheckRefValue(const Json& value, const FieldSite& site) const {
    if (value.is_null() || value.is_string()) return;
    if (mode == RefMode::Copy && value.is_object() &&
        (value.contains("$index") || value.contains("$external")))
        return;
    Fail(Where(site), "expected an object path or null, got " + Describe(value));
}

// Null and "" both mean no target. "$external" indexes the caller's list and yields null when no
// list was given; `at` throws on a slot out of range.
GameObject* ObjectBuilder::Lookup(const Json& value, const FieldSite& site) const {
    if (value.is_null()) return nullptr;
    if (value.is_object()) {
        if (auto it = value.find("$index"); it != value.end()) return created.at(it->get<std::size_t>());
        auto slot = value.at("$external").get<std::size_t>();
        return externals ? externals->at(slot).Get() : nullptr;
    }
    std::string path = value.get<std::string>();
    if (path.empty()) return nullptr;
    if (GameObject* found = FindByPath(path)) return found;
    Fail(Where(site), "no object " + Quoted(path) + " in the file");
}

// Splits at the first slash: "Canvas/Panel/Win" looks for a root "Canvas" and then for "Panel/Win"
// below it. Roots may share a name, so one that lacks the rest of the path does not end the
// search; a bare root name gives the first match.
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

// Keys left out keep the values the new transform already has.
void ObjectBuilder::ReadTransform(const Json& value, GameObject& go) {
    if (!value.is_object())
        Fail(Where(go) + ", field \"transform\"", "expected an object, got " + Describe(value));
    for (auto& item : value.items()) {
        const std::string& key = item.key();
        const Json& v = item.value();
        // Runs only for a known key, so a misspelled key is reported as unknown whatever its
        // value.
        auto vec3 = [&]() {
            auto bad = [&](const std::string& what) {
                Fail(Where(go) + ", field " + Quoted("transform." + key), what + Describe(v));
            };
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                bad("expected 3 numbers, got ");
            Vector3 out(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
            // A JSON number with a fraction or exponent is held as a double, so 1e39 passes the
            // check above and turns infinite as a float.
            if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
                bad("a number is too large for a float, got ");
            return out;
        };
        if (key == "position")
            go.transform().SetLocalPosition(vec3());
        else if (key == "rotation")
            go.transform().SetLocalRotation(Quat::Euler(vec3()));
        else if (key == "scale")
            go.transform().SetLocalScale(vec3());
        else
            Fail(Where(go) + ", field " + Quoted("transform." + key), "unknown field");
    }
}

void ObjectBuilder::BuildComponent(const Json& j, GameObject& go, std::size_t index) {
    // Names the entry by position, as in "components[2].type", until its type is known and can
    // stand in the messages.
    std::string slot = "components[" + std::to_string(index) + "]";
    auto where = [&] { return Where(go); };
    if (!j.is_object()) Fail(where() + ", field " + Quoted(slot), "expected an object, got " + Describe(j));
    auto type = j.find("type");
    if (type == j.end() || !type->is_string())
        Fail(where() + ", field " + Quoted(slot + ".type"), "expected a component type name");
    const ComponentRegistry::Entry* entry = ComponentRegistry::Find(type->get<std::string>());
    if (!entry)
        Fail(where() + ", field " + Quoted(slot + ".type"),
             "unknown component type " + Quoted(type->get<std::string>()));
    Component& component = go.AddComponent(entry->create());
    if (auto enabled = j.find("enabled"); enabled != j.end()) {
        if (!enabled->is_boolean())
            Fail(where() + ", component " + Quoted(entry->name) + ", field \"enabled\"",
                 "expected true or false, got " + Describe(*enabled));
        component.SetEnabled(enabled->get<bool>());
    }
    ReadComponentFields(*this, j, go, *entry, component);
}

// The object is built as a root and attached to `parent` at the end, so its depth starts at 1 and
// its paths at its own name. It is returned still inactive, with its own flag beside it.
BuiltObject BuildSingle(const std::string& file, const Json& object, Scene& scene, Transform* parent,
                        RefMode mode, const std::vector<Ref<GameObject>>* externals, std::string& error) {
    ObjectBuilder builder(file, scene, mode, externals);
    try {
        GameObject& root = builder.BuildObject(object, nullptr);
        builder.ResolveReferences();
        auto roots = builder.ApplyActiveFlags();
        if (parent) root.transform().SetParent(parent, false);
        // BuildObject was called once from here without a parent, so `roots` holds exactly one
        // entry.
        return {&root, roots.front().second};
    } catch (const LoadError& e) {
        // LoadError must be caught first: it is a std::exception too, and its message already
        // starts with the file name that the handler below adds.
        builder.Abandon();
        error = e.what();
    } catch (const std::exception& e) {
        builder.Abandon();
        error = file + ": " + e.what();
    }
    return {};
}

} // namespace engine::detail
