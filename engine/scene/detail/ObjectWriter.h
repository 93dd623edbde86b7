#pragma once
// Live objects to scene-file JSON: name, tag, layer, active flag, transform, every registered
// component's fields (through its Reflect) and the children. How references are spelled is the
// caller's: an object path for files, a slot for a live copy.
//
//   Json j = WriteObject(root, [&](GameObject* target) -> Json { return ObjectPath(*target); },
//                        ProjectSettings::Load(), false);
#include "engine/scene/detail/JsonValues.h"
#include "engine/scene/detail/ProjectSettings.h"

#include <functional>

namespace engine {
class GameObject;
namespace detail {

/// Spells a reference to `target` (null for an empty reference).
using RefEncoder = std::function<Json(GameObject*)>;

/// One object and its children. `layerByIndex` writes layers as numbers, not names.
Json WriteObject(const GameObject& go, const RefEncoder& encode, const ProjectSettings& project,
                 bool layerByIndex);

} // namespace detail
} // namespace engine
