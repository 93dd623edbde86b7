/*
 * Owns a scene's objects in one flat list, parents and children side by side. The hierarchy itself
 * lives in the transforms, so a root is an entry whose transform has no parent.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

Scene::Scene(std::string name) : sceneName(std::move(name)) {}

Scene::~Scene() = default;

GameObject& Scene::CreateGameObject(std::string name) {
    objects.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name), *this)));
    return *objects.back();
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (auto& o : objects)
        if (o && !o->transform().parent()) roots.push_back(o.get());
    return roots;
}

GameObject* Scene::FindByPath(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (auto& o : objects) {
        if (!o || o->transform().parent() || o->GetName() != rootName || o->IsDestroyPending()) continue;
        if (slash == std::string_view::npos) return o.get();
        // A root without the rest of the path does not end the search: with two roots named
        // "Canvas", "Canvas/WinImage" may be found under the second.
        if (Transform* t = o->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

} // namespace engine
