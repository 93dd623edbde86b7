#pragma once
// Registers the engine's own components (camera, light, renderers, physics, audio, UI) and the
// loaders of the engine's asset types with the scene registry. The app calls it once at start-up,
// before the first scene loads.
//
//   engine::RegisterEngineComponents();
//   engine::SceneManager::LoadSceneNow("Boot");   // may now name "engine::Camera", "Camera", ...
namespace engine {

/// Registers every engine component type and asset loader; safe to call more than once.
void RegisterEngineComponents();

} // namespace engine
