/*
 * Turns a live object and its descendants into JSON by recursion. WriteObject fills in the
 * object's own keys, then hands each registered component's reflect function a WriteVisitor, which
 * calls back once per field. The Visit overloads convert the value and end in Put, which stores it
 * in whatever container `current` points at. Nested records and lists work by moving `current` for
 * a while. References go through the caller's encoder, so this code never decides how they are
 * spelled.
 */
#include "engine/scene/detail/ObjectWriter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/scene/AssetLoaders.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/PrefabRef.h"

namespace engine::detail {

namespace {

/// Writes one component's (or record's) fields into its JSON object.
class WriteVisitor final : public FieldVisitor {
public:
    // Keeps a reference to `encode`, not a copy, so the encoder must outlive the visitor.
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
    // Stored as three Euler angles, not four quaternion components.
    void Visit(std::string_view name, glm::quat& value) override {
        glm::vec3 euler = Quat::EulerAngles(value);
        Put(name, Floats(&euler.x, 3));
    }
    void Visit(std::string_view name, glm::ivec3& value) override {
        Put(name, Json::array({value.x, value.y, value.z}));
    }
    // Writes the first name whose value matches; a value with no name is written as its plain
    // number, so it isn't lost.
    void VisitEnum(std::string_view name, std::int64_t& value, std::span<const EnumName> names) override {
        for (auto& n : names)
            if (n.value == value) return Put(name, std::string(n.name));
        Put(name, value);
    }
    // Redirects `current` to a local object while the record reflects itself, then restores it
    // before Put, so the finished object lands in the outer container. Records inside records nest
    // the same way, each call keeping its own `outer`.
    void VisitRecord(std::string_view name, RecordAccess& record) override {
        Json object = Json::object();
        Json* outer = current;
        current = &object;
        record.Reflect(*this);
        current = outer;
        Put(name, std::move(object));
    }
    // Same redirection as for records, but into an array: elements that arrive with an empty name
    // are appended in index order.
    void VisitList(std::string_view name, ListAccess& list) override {
        Json array = Json::array();
        Json* outer = current;
        current = &array;
        for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(*this, i);
        current = outer;
        Put(name, std::move(array));
    }
    // An empty reference is passed on as a null target, so the encoder must accept null.
    void VisitObjectRef(std::string_view name, ObjectRefAccess& ref) override {
        Put(name, encode(ref.Target()));
    }
    void VisitPrefab(std::string_view name, PrefabRef& prefab) override {
        Put(name, prefab ? Json(prefab.Path()) : Json());
    }
    // An asset for which no path is found is written as null, so the field's key still appears.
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
    // An empty name means `current` is an array and the value is appended; otherwise `current` is
    // an object, and a repeated name replaces the earlier value.
    void Put(std::string_view name, Json value) {
        if (name.empty())
            current->push_back(std::move(value));
        else
            (*current)[std::string(name)] = std::move(value);
    }
    // Reads `n` consecutive floats, so callers pass the address of a vector's first member with
    // its exact length.
    static Json Floats(const float* v, int n) {
        Json a = Json::array();
        for (int i = 0; i < n; ++i) a.push_back(FloatJson(v[i]));
        return a;
    }

    // Container being filled; during a nested record or list it points at a local of that Visit
    // call, so it must be restored before the call returns.
    Json* current;
    const RefEncoder& encode;
};

Json Vec3Json(Vector3 v) {
    return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
}

} // namespace

Json WriteObject(const GameObject& go, const RefEncoder& encode, const ProjectSettings& project,
                 bool layerByIndex) {
    Json j = Json::object();
    j["name"] = go.GetName();
    // Tag, layer, active flag, component `enabled`, and empty component or child lists are written
    // only when they differ from the default, which keeps files short.
    if (go.tag != "Untagged") j["tag"] = go.tag;
    if (go.layer != 0) {
        // With the built-in names, layer 4 becomes "Water", while layer 3 has no name and is
        // written as 3. The lookup needs `layers` to hold kLayerCount entries, which
        // ProjectSettings::Load ensures.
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
        // The transform is also in the component list but already has its own key above.
        if (c.get() == &t || !c->IsAlive()) continue;
        // typeid on the dereferenced component gives its dynamic type, so a derived class is
        // looked up as itself, not as its base.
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
    // Children already dead or waiting for destruction are left out with their whole subtree; the
    // object passed in by the caller gets no such check.
    for (Transform* child : t.Children())
        if (child->gameObject().IsAlive() && !child->gameObject().IsDestroyPending())
            children.push_back(WriteObject(child->gameObject(), encode, project, layerByIndex));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

} // namespace engine::detail
