/*
 * Fills one component from its JSON object, driven by the component's registered reflect function,
 * which calls the visitor back for each field. The visitor keeps a stack of JSON nodes, one per
 * nested record or list element, and notes which keys were taken, so that leftovers can be
 * reported. Plain values, prefabs and assets are set at once. Object references and method calls
 * are checked for shape and queued on the ObjectBuilder, because their targets may not have been
 * created yet. A failure throws through the builder and can leave the component partly filled, so
 * the caller has to abandon the whole build.
 */
#include "engine/scene/detail/ComponentReader.h"

#include "engine/assets/Assets.h"
#include "engine/core/Reflect.h"
#include "engine/scene/AssetLoaders.h"
#include "engine/scene/PrefabRef.h"
#include "engine/scene/detail/ObjectBuilder.h"
#include "engine/scene/detail/PrefabCache.h"

#include <cmath>
#include <limits>
#include <set>

namespace engine::detail {

namespace {

// Lives for one ReadComponentFields call and points into the JSON tree, which must outlast it. A
// field whose key is missing keeps the value the component already has.
class ReadVisitor final : public FieldVisitor {
public:
    ReadVisitor(ObjectBuilder& builder, const Json& node, const GameObject& owner, std::string component)
        : builder(builder), owner(owner), component(std::move(component)) {
        // The component's own object is the bottom level. It stays on the stack for the visitor's
        // whole life, so CheckUnknown can inspect it after the reflect call.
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
            // The number must be written as an integer: 3.0 fails, and so does 2147483648, one
            // past the largest int.
            if (!j->is_number_integer() || !FitsInt(*j)) Fail(name, "expected a 32-bit integer, got " + Describe(*j));
            value = static_cast<int>(j->get<std::int64_t>());
        }
    }
    void Visit(std::string_view name, float& value) override {
        if (const Json* j = Take(name)) value = Float(name, *j, *j);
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
    // The three vector overloads pass the address of x and a count, relying on glm storing the
    // components next to each other.
    void Visit(std::string_view name, glm::vec2& value) override { Vector(name, &value.x, 2); }
    void Visit(std::string_view name, glm::vec3& value) override { Vector(name, &value.x, 3); }
    void Visit(std::string_view name, glm::vec4& value) override { Vector(name, &value.x, 4); }
    void Visit(std::string_view name, glm::quat& value) override {
        // Rotations are stored as three Euler angles. When the key is missing, Vector returns
        // false and the quaternion stays as it was.
        glm::vec3 euler;
        if (Vector(name, &euler.x, 3)) value = Quat::Euler(euler);
    }
    void Visit(std::string_view name, glm::ivec3& value) override {
        if (const Json* j = Take(name)) {
            if (!j->is_array() || j->size() != 3) Fail(name, "expected 3 integers, got " + Describe(*j));
            // Components are written one by one, so a bad third number leaves the first two
            // changed; the exception then ends the build.
            for (int i = 0; i < 3; ++i) {
                const Json& c = (*j)[static_cast<std::size_t>(i)];
                if (!c.is_number_integer() || !FitsInt(c)) Fail(name, "expected 3 integers, got " + Describe(*j));
                value[i] = static_cast<int>(c.get<std::int64_t>());
            }
        }
    }
    void VisitEnum(std::string_view name, std::int64_t& value, std::span<const EnumName> names) override {
        const Json* j = Take(name);
        if (!j) return;
        // Enums are accepted by exact name. A number falls through to the error below, even if it
        // equals one of the values.
        if (j->is_string()) {
            for (auto& n : names)
                if (n.name == j->get<std::string>()) {
                    value = n.value;
                    return;
                }
        }
        // Lists the accepted names for the message, as in "A, B, C".
        std::string allowed;
        for (auto& n : names) allowed += (allowed.empty() ? "" : ", ") + std::string(n.name);
        Fail(name, "expected one of " + allowed + ", got " + Describe(*j));
    }
    void VisitRecord(std::string_view name, RecordAccess& record) override {
        const Json* j = Take(name);
        if (!j) return;
        if (!j->is_object()) Fail(name, "expected an object, got " + Describe(*j));
        // The name goes on the path before the fields are read, so an error inside names
        // "record.field". An exception skips the two pops, which is harmless to the build because
        // the reader is not used again.
        Push(name);
        stack.push_back({j, {}});
        record.Reflect(*this);
        // Must run before the pop, as it examines the innermost level.
        CheckUnknownKeys({});
        stack.pop_back();
        path.pop_back();
    }
    void VisitList(std::string_view name, ListAccess& list) override {
        const Json* j = Take(name);
        if (!j) return;
        if (!j->is_array()) Fail(name, "expected a list, got " + Describe(*j));
        // Sized once, before an element is visited. VisitMethodCall queues the address of a call
        // that may sit in this list, and resizing again before the references are resolved could
        // leave that address dangling. An empty JSON list asks for size 0.
        list.Resize(j->size());
        Push(name);
        for (std::size_t i = 0; i < j->size(); ++i) {
            path.push_back("[" + std::to_string(i) + "]");
            // The element itself becomes the current node, and a visit with an empty name then
            // reads it directly.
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
    // One nesting step: the JSON node being read, not owned, and the keys that fields have taken
    // from it.
    struct Level {
        const Json* node;
        std::set<std::string, std::less<>> seen;
    };

    /// The value of field `name` in the current object (the current element for an empty name).
    const Json* Take(std::string_view name) {
        // This reference is valid until the next push, which may move the stack. The returned
        // pointer leads into the JSON tree, so callers can keep it while they push further levels.
        Level& level = stack.back();
        if (name.empty()) return level.node;
        if (!level.node->is_object()) return nullptr;
        auto it = level.node->find(std::string(name));
        if (it == level.node->end()) return nullptr;
        // Taking a key marks it as known; CheckUnknownKeys later fails on the ones without a mark.
        level.seen.insert(std::string(name));
        return &*it;
    }
    // Expects an integer value. Large unsigned numbers need their own branch: read as signed,
    // 18446744073709551615 would become -1 and seem to fit.
    static bool FitsInt(const Json& j) {
        return j.is_number_unsigned()
                   ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                   : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                         j.get<std::int64_t>() <= std::numeric_limits<int>::max();
    }
    double Number(std::string_view name, const Json& j) {
        if (!j.is_number()) Fail(name, "expected a number, got " + Describe(j));
        return j.get<double>();
    }
    /// `j` as a float; a number beyond the float range fails (`whole` is the field's value, for the message).
    float Float(std::string_view name, const Json& j, const Json& whole) {
        const float f = static_cast<float>(Number(name, j));
        // A number can fit a double but not a float: 1e39 parses, then becomes infinity in the
        // cast.
        if (!std::isfinite(f)) Fail(name, "a number is too large for a float, got " + Describe(whole));
        return f;
    }
    // Writes `count` floats from `out` on and returns true, or returns false and writes nothing
    // when the key is missing. A wrong length or a non-number throws.
    bool Vector(std::string_view name, float* out, int count) {
        const Json* j = Take(name);
        if (!j) return false;
        auto bad = [&] { Fail(name, "expected " + std::to_string(count) + " numbers, got " + Describe(*j)); };
        if (!j->is_array() || j->size() != static_cast<std::size_t>(count)) bad();
        for (int i = 0; i < count; ++i) {
            const Json& c = (*j)[static_cast<std::size_t>(i)];
            if (!c.is_number()) bad();
            out[i] = Float(name, c, *j);
        }
        return true;
    }
    // Adds exactly one part, even for an empty name, so that callers can undo it with a single
    // pop_back.
    void Push(std::string_view name) {
        if (!name.empty())
            path.emplace_back(name);
        else
            path.emplace_back(); // an element's record: its "[i]" is already on the path
    }
    // Call after the fields of the current object have been visited, as the marks are complete
    // only then. The current node must be an object.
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
        // Traced for points[2].x: the path holds "points", "[2]" and an empty part. "[2]" is
        // joined without a dot, the empty part is skipped, and the name adds ".x".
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
    // The callers rely on this not returning: they read the value right after a failed type check.
    [[noreturn]] void Fail(std::string_view name, const std::string& what) const;
    /// Where field `name` of this component sits.
    FieldSite Site(std::string_view name) const { return {&owner, component, FieldPath(name)}; }

private:
    ObjectBuilder& builder;
    const GameObject& owner;
    std::string component; ///< the registered type name, for messages
    std::vector<Level> stack;
    std::vector<std::string> path;
};

void ReadVisitor::CheckUnknown(std::initializer_list<std::string_view> reserved) {
    CheckUnknownKeys(reserved);
}

void ReadVisitor::Fail(std::string_view name, const std::string& what) const {
    builder.Fail(builder.Where(Site(name)), what);
}

void ReadVisitor::VisitObjectRef(std::string_view name, ObjectRefAccess& ref) {
    const Json* j = Take(name);
    if (!j) return;
    FieldSite site = Site(name);
    // The shape is checked now, while the target is looked up in ResolveReferences, once the
    // objects exist.
    builder.CheckRefValue(*j, site);
    // The queue outlives this call, so it gets a clone of the accessor and its own copy of the
    // JSON value.
    builder.refs.push_back({ref.Clone(), *j, std::move(site)});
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
    // An empty path is treated as no prefab and skips the file checks.
    if (path.empty()) return;
    if (!Assets::Exists(path)) Fail(name, "no prefab file " + Quoted(path));
    // The prefab is read and checked with the file that names it, so that a broken prefab fails
    // the scene load instead of the first Instantiate in the middle of a level.
    std::string error;
    // The checked document stays attached to the reference, and Instantiate builds from it without
    // loading again.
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
    // An empty path clears the asset just as null does.
    if (path.empty()) {
        asset.Set(nullptr);
        return;
    }
    if (!AssetLoaders::Has(asset.AssetType()))
        Fail(name, "no loader for assets of type " + ComponentRegistry::NameOf(asset.AssetType()));
    // The pointer comes back without its type; the AssetType given here is what ties it to the
    // field, so a loader must return exactly that type.
    std::shared_ptr<void> loaded = AssetLoaders::Load(asset.AssetType(), path);
    if (!loaded) Fail(name, "asset " + Quoted(path) + " could not be loaded");
    asset.Set(std::move(loaded));
}

void ReadVisitor::VisitMethodCall(std::string_view name, MethodCall& call) {
    const Json* j = Take(name);
    if (!j) return;
    if (!j->is_object()) Fail(name, "expected {\"target\", \"component\", \"method\"}, got " + Describe(*j));
    // Checked by hand, because this object is not pushed as a level and its keys are therefore not
    // tracked.
    for (auto& [key, value] : j->items())
        if (key != "target" && key != "component" && key != "method")
            Fail(std::string(name) + "." + key, "unknown field");
    // Returns a required string. It serves "component" and "method"; "target" may be left out.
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
    FieldSite where{&owner, component, FieldPath(name) + ".target"};
    // A missing target counts as null, which later leaves the call without an action.
    Json target = j->contains("target") ? (*j)["target"] : Json();
    builder.CheckRefValue(target, where);
    // Stays empty for a null target and for the index objects used when copying.
    call.targetPath = target.is_string() ? target.get<std::string>() : std::string();
    MethodCall* slot = &call;
    // Lets the target be resolved through the same queue as ordinary references. Assign accepts
    // whatever object is found; whether it has the wanted component is checked later, when the
    // calls are bound.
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
    // The target and the callback go on separate queues. ResolveReferences finishes `refs` before
    // it starts on `calls`, so the target is set by the time the callback is made. Both entries
    // hold the address of `call`, which must not move until then.
    builder.refs.push_back({std::make_unique<Access>(slot), target, where});
    builder.calls.push_back({slot, entry, method, where});
}

} // namespace

void ReadComponentFields(ObjectBuilder& builder, const Json& node, const GameObject& owner,
                         const ComponentRegistry::Entry& entry, Component& component) {
    ReadVisitor reader(builder, node, owner, entry.name);
    // The component must be of the type this entry creates, since the registered function works on
    // that type's fields.
    entry.reflect(component, reader);
    // These two keys were already handled by BuildComponent, so no field takes them.
    reader.CheckUnknown({"type", "enabled"});
}

} // namespace engine::detail
