#pragma once
// A small lit scene built in code, for start-up until scene files exist and for eyeballing the
// renderer: a floor, a stack of vertex-coloured blocks casting shadows, a sun and a main camera.
//
//   engine::BuildRenderTestScene(world);
//   world.Frame(1.0f / 60.0f);
namespace engine {

class World;

/// Adds the test scene's objects to the world's active scene.
void BuildRenderTestScene(World& world);

} // namespace engine
