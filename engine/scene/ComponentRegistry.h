#pragma once
// Every component type a scene file may name, with how to make it and how to walk its fields, plus
// the methods a button in a file may call. Register once per type, by its full C++ name; the part
// after the last "::" works as a short alias when no other type claims it.
//
//   REGISTER_COMPONENT(Trelvik::VoxelObject)                  // namespace scope, in a .cpp
//   engine::ComponentRegistry::Register<Spinner>("Spinner");   // or explicitly, from one place
//   engine::ComponentRegistry::RegisterMethod<LevelManager>("NextLevel", &LevelManager::NextLevel);
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/ValidationReport.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class ComponentRegistry {
public:
    /// What the registry knows about one component type.
    struct Entry {
        std::string name;                                       ///< full registered name
        std::type_index type = typeid(void);                    ///< the C++ type
        std::function<std::unique_ptr<Component>()> create;     ///< a new component with defaults
        std::function<void(Component&, FieldVisitor&)> reflect; ///< walks its fields
        std::function<Component*(GameObject&)> find;            ///< the first such component on an object
        /// Checks field values that load but cannot work in play; empty for types without `Validate`.
        std::function<void(const Component&, ValidationReport&)> validate;
        std::vector<std::pair<std::string, std::function<void(Component&)>>> methods; ///< click targets
    };

    /// Registers T under `name` (and its short alias). Registering the same type again is a no-op.
    template <class T> static void Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        Entry e;
        e.name = std::move(name);
        e.type = typeid(T);
        e.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        e.reflect = [](Component& c, FieldVisitor& v) {
            if constexpr (Reflectable<T>) ReflectFields(static_cast<T&>(c), v);
        };
        if constexpr (Validatable<T>)
            e.validate = [](const Component& c, ValidationReport& r) {
                static_cast<const T&>(c).Validate(r);
            };
        e.find = [](GameObject& o) -> Component* {
            for (auto& c : o.Components())
                if (typeid(*c) == typeid(T)) return c.get();
            return o.GetComponent<T>();
        };
        Add(std::move(e));
    }
    /// Registers a no-argument method of T that files may name as a click target.
    template <class T> static void RegisterMethod(std::string name, void (T::*method)()) {
        AddMethod(typeid(T), std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(); });
    }

    /// The entry for a full name or a short alias, or null.
    static const Entry* Find(std::string_view name);
    /// The entry for a C++ type, or null.
    static const Entry* Find(std::type_index type);
    /// The registered name of a type, or its C++ name when unregistered.
    static std::string NameOf(const std::type_info& type);
    /// A registered click method of the type, or null.
    static const std::function<void(Component&)>* FindMethod(const Entry& entry, std::string_view method);
    /// Every registered full name, sorted.
    static std::vector<std::string> Names();

private:
    static void Add(Entry entry);
    static void AddMethod(const std::type_info& type, std::string name, std::function<void(Component&)> call);
};

} // namespace engine

#define ENGINE_REGISTRY_CONCAT2(a, b) a##b
#define ENGINE_REGISTRY_CONCAT(a, b) ENGINE_REGISTRY_CONCAT2(a, b)
/// Registers a component type under its spelled name at start-up (namespace scope, in a .cpp).
#define REGISTER_COMPONENT(Type)                                                                             \
    static const bool ENGINE_REGISTRY_CONCAT(registeredComponent_, __COUNTER__) =                            \
        (::engine::ComponentRegistry::Register<Type>(#Type), true)
