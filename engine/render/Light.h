#pragma once
// The scene's directional light (the sun). It shines along its transform's forward; the first
// enabled one lights the scene and, when `shadows` is not None, casts the shadow map.
//
//   auto& sun = engine::GameObject::Create("Sun").AddComponent<engine::Light>();
//   sun.transform().SetEulerAngles({50, -30, 0});
//   sun.intensity = 1.1f;
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    static constexpr ComponentKind Kind = ComponentKind::Light;
    Light() : Component(Kind) {}

    LightType type = LightType::Directional;   ///< only directional lights are drawn
    Color color{1.0f, 0.96f, 0.9f, 1.0f};      ///< light colour
    float intensity = 1.0f;                    ///< multiplies the colour
    LightShadows shadows = LightShadows::Soft; ///< hard: one shadow-map tap, soft: filtered
    float shadowStrength = 0.8f;               ///< 0 = no darkening, 1 = only ambient in the shadow

    /// The light of the scene: the first enabled Light on an active object, or null.
    static Light* Main();
};

} // namespace engine
