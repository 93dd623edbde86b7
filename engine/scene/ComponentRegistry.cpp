/*
 * Keeps the table of component types and finds an entry by full name, by short alias or by C++
 * type. Add creates an entry and enters it in the lookup maps; AddMethod then attaches named calls
 * to it, so a type has to be added before its methods. Entries are not removed here, which lets
 * Find return plain pointers that outlive the lock.
 */
#include "engine/scene/ComponentRegistry.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <mutex>

namespace engine {

namespace {
struct Registry {
    // Held by pointer so that an entry keeps its address when the vector grows; the maps below and
    // the callers of Find point straight at it.
    std::vector<std::unique_ptr<ComponentRegistry::Entry>> entries;
    std::map<std::string, ComponentRegistry::Entry*, std::less<>> byName;
    std::map<std::string, std::vector<ComponentRegistry::Entry*>, std::less<>> byAlias;
    std::map<std::type_index, ComponentRegistry::Entry*> byType;
    std::mutex mutex; // start-up registration may run from static initialisers of several libraries
};

Registry& Instance() {
    static Registry registry;
    return registry;
}

// Cuts up to the last "::", so "engine::Light" gives "Light"; a name without one comes back
// unchanged.
std::string ShortName(const std::string& name) {
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

std::string Demangle(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : type.name();
    // __cxa_demangle allocates its result with malloc, so it is freed here, after the copy into
    // `name`. On failure the pointer is null, which free accepts, and `name` holds the raw type
    // name.
    std::free(readable);
    return name;
}
} // namespace

void ComponentRegistry::Add(Entry entry) {
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    // The first registration of a type wins and a repeat is ignored silently, while a second type
    // under a taken name is refused with an error.
    if (r.byType.count(entry.type)) return;
    if (auto it = r.byName.find(entry.name); it != r.byName.end()) {
        Log::Error("Component name \"" + entry.name + "\" is already registered for another type");
        return;
    }
    // `entry` is moved from here, so the maps are filled through `e`.
    auto owned = std::make_unique<Entry>(std::move(entry));
    Entry* e = owned.get();
    r.entries.push_back(std::move(owned));
    r.byName[e->name] = e;
    r.byType[e->type] = e;
    std::string alias = ShortName(e->name);
    // Types that share a short name gather in one list. With "a::Door" and "b::Door" registered,
    // Find("Door") gives null and only the full names work.
    if (alias != e->name) r.byAlias[alias].push_back(e);
}

void ComponentRegistry::AddMethod(const std::type_info& type, std::string name,
                                  std::function<void(Component&)> call) {
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(std::type_index(type));
    if (it == r.byType.end()) {
        Log::Error("Method \"" + name + "\" registered for an unregistered component type " + Demangle(type));
        return;
    }
    // A known method name gets the new call in place, so names stay unique within an entry.
    for (auto& m : it->second->methods)
        if (m.first == name) {
            m.second = std::move(call);
            return;
        }
    it->second->methods.emplace_back(std::move(name), std::move(call));
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byName.find(name); it != r.byName.end()) return it->second;
    // A short alias counts only while exactly one registered type answers to it.
    if (auto it = r.byAlias.find(name); it != r.byAlias.end() && it->second.size() == 1)
        return it->second.front();
    return nullptr;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::type_index type) {
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::string ComponentRegistry::NameOf(const std::type_info& type) {
    // Find takes the mutex itself, so this must not be called with it held.
    if (const Entry* e = Find(std::type_index(type))) return e->name;
    return Demangle(type);
}

const std::function<void(Component&)>* ComponentRegistry::FindMethod(const Entry& entry,
                                                                     std::string_view method) {
    for (auto& m : entry.methods)
        if (m.first == method) return &m.second;
    return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() {
    auto& r = Instance();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    // Full names only, without aliases, in the map's sorted order.
    for (auto& [name, e] : r.byName) out.push_back(name);
    return out;
}

} // namespace engine
