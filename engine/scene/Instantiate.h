#pragma once
// Copies of object templates: a prefab file or a live object. The copy is built inactive, its
// fields and references set, and then activated (Awake/OnEnable run before Instantiate returns).
// The copy's root is named after the template with "(Clone)" added.
//
//   engine::GameObject* bomb = engine::Instantiate(bombPrefab, point, engine::Quat::identity);
//   engine::GameObject* coin = engine::Instantiate(*coinTemplate, &canvas.transform());
// A failure (bad prefab, empty reference) logs one error and returns null.
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class PrefabRef;
class Transform;

/// A prefab under `parent` (or at a root of the active scene) with its own local placement.
GameObject* Instantiate(const PrefabRef& prefab, Transform* parent = nullptr);
/// A prefab at a world position and rotation, under `parent` when given.
GameObject* Instantiate(const PrefabRef& prefab, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
/// A copy of a live object: without a parent it stands where the original stands; under a parent
/// it keeps the original's local placement.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
/// A copy of a live object at a world position and rotation, under `parent` when given.
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

} // namespace engine
