#pragma once
// A scene: the game objects of one level (or the persistent objects that survive level loads).
// The World holds the active scene and the persistent one; loading a scene replaces the active one.
//
//   auto scene = std::make_unique<engine::Scene>("Level1");
//   world.SetActiveScene(std::move(scene));
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return sceneName; }
    /// Makes an empty active object at the root of this scene.
    GameObject& CreateGameObject(std::string name = "GameObject");
    /// Every object of the scene (roots and children) in creation order; destroyed ones are gone.
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }
    std::vector<GameObject*> RootObjects() const;
    /// The object at a path of names from a root ("Canvas/WinImage"), or null.
    GameObject* FindByPath(std::string_view path) const;

private:
    friend class World;
    friend class GameObject;
    std::string sceneName;
    std::vector<std::unique_ptr<GameObject>> objects;
    bool hasHoles = false;
};

} // namespace engine
