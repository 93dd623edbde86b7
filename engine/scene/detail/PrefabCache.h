#pragma once
// Parsed and checked prefab files, cached per mounted asset root. A prefab is checked by building
// it once, inactive, in a scratch scene, so a broken prefab fails the file that names it.
//
//   std::string error;
//   ParsedFile prefab = LoadPrefabChecked("prefabs/Bomb.json", error);
#include "engine/scene/SceneSerializer.h"

#include <string>

namespace engine::detail {

/// Reads and checks a prefab file (cached); null with `error` set when it does not load.
ParsedFile LoadPrefabChecked(const std::string& assetPath, std::string& error);
/// Forgets every cached prefab.
void ClearPrefabCache();

} // namespace engine::detail
