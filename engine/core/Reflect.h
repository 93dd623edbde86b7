#pragma once
// How a component (or a plain settings record) describes its fields. One `Reflect` member serves
// loading a scene file, saving it back, copying a live object and the `--dump-scene` print: the
// visitor decides whether a field is read into or written out.
//
//   enum class Mode { Slow, Fast };
//   ENGINE_ENUM_NAMES(Mode, "Slow", "Fast")          // at namespace scope, beside the enum
//
//   struct Settings {                                // a nested record: a JSON object in files
//       float strength = 30;
//       void Reflect(engine::FieldVisitor& v) { v.Field("strength", strength); }
//   };
//   class Spinner : public engine::Component {
//   public:
//       float speed = 90;
//       Mode mode = Mode::Slow;
//       Settings settings;
//       engine::Ref<engine::GameObject> target;      // "Canvas/WinImage" in files
//       void Reflect(engine::FieldVisitor& v) {
//           v.Field("speed", speed);
//           v.Field("mode", mode);                   // "Fast" in files
//           v.Field("settings", settings);
//           v.Field("target", target);
//       }
//   };
//
// Types that cannot get a member (engine components) are described by a free function
// `void Reflect(T&, engine::FieldVisitor&)` in T's namespace.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

class FieldVisitor;
class PrefabRef;

/// One named value of an enum, as files spell it.
template <class E> struct EnumEntry {
    std::string_view name;
    E value;
};

/// An enum value name with its numeric value, as the visitor sees it.
struct EnumName {
    std::string_view name;
    std::int64_t value;
};

namespace detail {
template <class E>
std::vector<EnumEntry<E>> SequentialEntries(std::initializer_list<std::string_view> names) {
    std::vector<EnumEntry<E>> out;
    std::int64_t i = 0;
    for (std::string_view n : names) out.push_back({n, static_cast<E>(i++)});
    return out;
}
} // namespace detail

/// Names the values of an enum numbered 0, 1, 2, ... Use at namespace scope in the enum's namespace
/// (a class member enum too: `ENGINE_ENUM_NAMES(VoxelObject::DestructionType, "A", "B")`).
#define ENGINE_ENUM_NAMES(Enum, ...)                                                                         \
    inline std::span<const ::engine::EnumEntry<Enum>> EngineEnumEntries(Enum) {                              \
        static const auto entries = ::engine::detail::SequentialEntries<Enum>({__VA_ARGS__});                \
        return entries;                                                                                      \
    }

/// Names enum values one by one, for enums whose values are not 0, 1, 2, ...:
/// `ENGINE_ENUM_VALUES(Mode, {"Slow", Mode::Slow}, {"Fast", Mode::Fast})`.
#define ENGINE_ENUM_VALUES(Enum, ...)                                                                        \
    inline std::span<const ::engine::EnumEntry<Enum>> EngineEnumEntries(Enum) {                              \
        static const std::vector<::engine::EnumEntry<Enum>> entries{__VA_ARGS__};                            \
        return entries;                                                                                      \
    }

/// A click handler wired in a file: a target object, a registered component type on it and a
/// method registered for clicks. The scene loader fills `call`; `Invoke` runs it.
struct MethodCall {
    Ref<GameObject> target;     ///< the object that receives the call
    std::string component;      ///< registered component type name ("LevelManager")
    std::string method;         ///< registered method name ("NextLevel")
    std::function<void()> call; ///< resolved handler, empty when unresolved
    std::string targetPath;     ///< the target's path as the file wrote it (set by the loader)
    /// Runs the handler when it is still resolved and its target alive.
    void Invoke() const {
        if (call) call();
    }
};

/// Access to a list field for visitors (sizes and visits its elements).
class ListAccess {
public:
    virtual ~ListAccess() = default;
    /// Current number of elements.
    virtual std::size_t Size() const = 0;
    /// Changes the number of elements (new ones take their defaults).
    virtual void Resize(std::size_t count) = 0;
    /// Visits element `index` as an unnamed field.
    virtual void VisitElement(FieldVisitor& visitor, std::size_t index) = 0;
};

/// Access to a nested record for visitors.
class RecordAccess {
public:
    virtual ~RecordAccess() = default;
    /// Visits the record's own fields.
    virtual void Reflect(FieldVisitor& visitor) = 0;
};

/// Access to a reference to a scene object or to a component on one.
class ObjectRefAccess {
public:
    virtual ~ObjectRefAccess() = default;
    /// The object referred to (a component's game object), or null.
    virtual GameObject* Target() const = 0;
    /// Points the reference at `target` (or its component); false when the object lacks the component.
    virtual bool Assign(GameObject* target) = 0;
    /// The component type referred to; typeid(GameObject) for plain object references.
    virtual const std::type_info& ReferredType() const = 0;
    /// A copy that refers to the same field (the loader keeps it until references resolve).
    virtual std::unique_ptr<ObjectRefAccess> Clone() const = 0;
};

/// Access to a shared asset field (`std::shared_ptr<Material>` and the like).
class AssetAccess {
public:
    virtual ~AssetAccess() = default;
    /// The asset's C++ type (the key of its loader).
    virtual const std::type_info& AssetType() const = 0;
    /// The held asset, or null.
    virtual std::shared_ptr<void> Get() const = 0;
    /// Stores an asset of AssetType() (or null).
    virtual void Set(std::shared_ptr<void> asset) = 0;
};

template <class T>
concept HasReflectMember = requires(T& t, FieldVisitor& v) {
    t.Reflect(v);
};
template <class T>
concept HasReflectFunction = requires(T& t, FieldVisitor& v) {
    Reflect(t, v);
};
/// A type that can describe its fields.
template <class T>
concept Reflectable = HasReflectMember<T> || HasReflectFunction<T>;

/// Describes `value`'s fields to `visitor` through its member or free Reflect.
template <Reflectable T> void ReflectFields(T& value, FieldVisitor& visitor) {
    if constexpr (HasReflectMember<T>)
        value.Reflect(visitor);
    else
        Reflect(value, visitor);
}

/// Walks the fields a type describes. Loading, saving, copying and dumping are visitors.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    /// True while values are read into the object (loading, copying into a new object).
    virtual bool IsReading() const = 0;

    /// Plain values.
    void Field(std::string_view name, bool& value) { Visit(name, value); }
    void Field(std::string_view name, int& value) { Visit(name, value); }
    void Field(std::string_view name, float& value) { Visit(name, value); }
    void Field(std::string_view name, double& value) { Visit(name, value); }
    void Field(std::string_view name, std::string& value) { Visit(name, value); }
    void Field(std::string_view name, glm::vec2& value) { Visit(name, value); }
    void Field(std::string_view name, glm::vec3& value) { Visit(name, value); }
    /// Also Color.
    void Field(std::string_view name, glm::vec4& value) { Visit(name, value); }
    /// Written as Euler angles in degrees.
    void Field(std::string_view name, glm::quat& value) { Visit(name, value); }
    void Field(std::string_view name, glm::ivec3& value) { Visit(name, value); }
    /// An object template file ("prefabs/Bomb.json").
    void Field(std::string_view name, PrefabRef& value) { VisitPrefab(name, value); }
    /// A click handler (target, component, method).
    void Field(std::string_view name, MethodCall& value) { VisitMethodCall(name, value); }

    /// An enum named with ENGINE_ENUM_NAMES / ENGINE_ENUM_VALUES; files spell it by name.
    template <class E>
    requires std::is_enum_v<E>
    void Field(std::string_view name, E& value) { Enum(name, value, EngineEnumEntries(E{})); }
    /// An enum with its names given here.
    template <class E>
    requires std::is_enum_v<E>
    void Enum(std::string_view name, E& value, std::span<const EnumEntry<E>> entries) {
        std::vector<EnumName> names;
        names.reserve(entries.size());
        for (auto& e : entries) names.push_back({e.name, static_cast<std::int64_t>(e.value)});
        auto raw = static_cast<std::int64_t>(value);
        VisitEnum(name, raw, names);
        value = static_cast<E>(raw);
    }
    template <class E>
    requires std::is_enum_v<E>
    void Enum(std::string_view name, E& value, std::initializer_list<EnumEntry<E>> entries) {
        Enum(name, value, std::span<const EnumEntry<E>>(entries.begin(), entries.size()));
    }

    /// A nested record with its own Reflect (settings groups).
    template <Reflectable R> void Field(std::string_view name, R& record) {
        struct Access final : RecordAccess {
            R& r;
            explicit Access(R& r) : r(r) {}
            void Reflect(FieldVisitor& v) override { ReflectFields(r, v); }
        } access(record);
        VisitRecord(name, access);
    }

    /// A list of any supported kind.
    template <class T> void Field(std::string_view name, std::vector<T>& list) {
        struct Access final : ListAccess {
            std::vector<T>& l;
            explicit Access(std::vector<T>& l) : l(l) {}
            std::size_t Size() const override { return l.size(); }
            void Resize(std::size_t count) override { l.resize(count); }
            void VisitElement(FieldVisitor& v, std::size_t i) override {
                if constexpr (std::is_same_v<T, bool>) {
                    bool b = l[i];
                    v.Field(std::string_view{}, b);
                    l[i] = b;
                } else {
                    v.Field(std::string_view{}, l[i]);
                }
            }
        } access(list);
        VisitList(name, access);
    }

    /// A reference to a scene object, or to a component of type T on one (by object path in files).
    template <class T> void Field(std::string_view name, Ref<T>& ref) {
        static_assert(std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>,
                      "references name game objects or components");
        struct Access final : ObjectRefAccess {
            Ref<T>* r;
            explicit Access(Ref<T>& r) : r(&r) {}
            GameObject* Target() const override {
                if constexpr (std::is_same_v<T, GameObject>)
                    return r->Get();
                else
                    return r->Get() ? &r->Get()->gameObject() : nullptr;
            }
            bool Assign(GameObject* target) override {
                if (!target) {
                    r->Reset();
                    return true;
                }
                if constexpr (std::is_same_v<T, GameObject>) {
                    r->Reset(target);
                    return true;
                } else {
                    T* c = target->GetComponent<T>();
                    r->Reset(c);
                    return c != nullptr;
                }
            }
            const std::type_info& ReferredType() const override { return typeid(T); }
            std::unique_ptr<ObjectRefAccess> Clone() const override { return std::make_unique<Access>(*r); }
        } access(ref);
        VisitObjectRef(name, access);
    }

    /// A shared asset (material, clip, ...) loaded by path through the loader of its type.
    template <class T> void Field(std::string_view name, std::shared_ptr<T>& asset) {
        struct Access final : AssetAccess {
            std::shared_ptr<T>& a;
            explicit Access(std::shared_ptr<T>& a) : a(a) {}
            const std::type_info& AssetType() const override { return typeid(T); }
            std::shared_ptr<void> Get() const override {
                return std::const_pointer_cast<std::remove_const_t<T>>(a);
            }
            void Set(std::shared_ptr<void> value) override {
                a = std::static_pointer_cast<std::remove_const_t<T>>(std::move(value));
            }
        } access(asset);
        VisitAsset(name, access);
    }

protected:
    // An empty name means "the current list element".
    virtual void Visit(std::string_view name, bool& value) = 0;
    virtual void Visit(std::string_view name, int& value) = 0;
    virtual void Visit(std::string_view name, float& value) = 0;
    virtual void Visit(std::string_view name, double& value) = 0;
    virtual void Visit(std::string_view name, std::string& value) = 0;
    virtual void Visit(std::string_view name, glm::vec2& value) = 0;
    virtual void Visit(std::string_view name, glm::vec3& value) = 0;
    virtual void Visit(std::string_view name, glm::vec4& value) = 0;
    virtual void Visit(std::string_view name, glm::quat& value) = 0;
    virtual void Visit(std::string_view name, glm::ivec3& value) = 0;
    virtual void VisitEnum(std::string_view name, std::int64_t& value, std::span<const EnumName> names) = 0;
    virtual void VisitRecord(std::string_view name, RecordAccess& record) = 0;
    virtual void VisitList(std::string_view name, ListAccess& list) = 0;
    virtual void VisitObjectRef(std::string_view name, ObjectRefAccess& ref) = 0;
    virtual void VisitPrefab(std::string_view name, PrefabRef& prefab) = 0;
    virtual void VisitAsset(std::string_view name, AssetAccess& asset) = 0;
    virtual void VisitMethodCall(std::string_view name, MethodCall& call) = 0;
};

} // namespace engine
