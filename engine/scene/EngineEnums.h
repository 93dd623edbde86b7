#pragma once
// How scene files spell the engine's enums ("shadowCastingMode": "TwoSided"). Any component that
// reflects a field of one of these types includes this header.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace engine {

ENGINE_ENUM_NAMES(LightType, "Directional")
ENGINE_ENUM_NAMES(LightShadows, "None", "Hard", "Soft")
ENGINE_ENUM_NAMES(ShadowCastingMode, "Off", "On", "TwoSided", "ShadowsOnly")
ENGINE_ENUM_NAMES(ParticleShape, "Sphere", "Cone")
ENGINE_ENUM_NAMES(ParticleRenderMode, "Billboard", "Cube")
ENGINE_ENUM_NAMES(CollisionDetectionMode, "Discrete", "Continuous", "ContinuousDynamic",
                  "ContinuousSpeculative")
ENGINE_ENUM_NAMES(RigidbodyInterpolation, "None", "Interpolate", "Extrapolate")
ENGINE_ENUM_NAMES(AudioRolloffMode, "Logarithmic", "Linear")
ENGINE_ENUM_NAMES(FillMethod, "Horizontal", "Radial360")
ENGINE_ENUM_NAMES(CanvasRenderMode, "ScreenSpaceOverlay", "WorldSpace")
ENGINE_ENUM_NAMES(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")
ENGINE_ENUM_NAMES(Allocator, "Temp", "TempJob", "Persistent")

/// Rigid body freeze flags are a bit set; files hold them as the integer mask (FreezePositionX = 2,
/// ..., FreezeRotationZ = 64, FreezeAll = 126).
inline void ReflectConstraints(FieldVisitor& v, std::string_view name, RigidbodyConstraints& constraints) {
    int mask = static_cast<int>(constraints);
    v.Field(name, mask);
    if (v.IsReading())
        constraints =
            static_cast<RigidbodyConstraints>(mask & static_cast<int>(RigidbodyConstraints::FreezeAll));
}

} // namespace engine
