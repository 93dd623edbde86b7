/*
 * Forwards the Instantiate overloads to SceneSerializer: prefab references go to its Instantiate,
 * live objects to its Copy. The serializer takes the parent before position and rotation, the
 * reverse of the public order; without those two, placement is left to it.
 */
#include "engine/scene/Instantiate.h"

#include "engine/scene/PrefabRef.h"
#include "engine/scene/SceneSerializer.h"

namespace engine {

GameObject* Instantiate(const PrefabRef& prefab, Transform* parent) {
    return SceneSerializer::Instantiate(prefab, parent);
}

GameObject* Instantiate(const PrefabRef& prefab, Vector3 position, Quaternion rotation, Transform* parent) {
    return SceneSerializer::Instantiate(prefab, parent, position, rotation);
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    return SceneSerializer::Copy(original, parent);
}

GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    return SceneSerializer::Copy(original, parent, position, rotation);
}

} // namespace engine
