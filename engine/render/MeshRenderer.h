#pragma once
// Draws the mesh of the MeshFilter on the same object with a material, and casts its shadow.
//
//   auto& renderer = object.AddComponent<engine::MeshRenderer>();
//   renderer.material = engine::Material::Load("materials/Voxel.json");
//   renderer.shadowCastingMode = engine::ShadowCastingMode::TwoSided;
//   engine::Bounds box = renderer.bounds();   // world-space box around the drawn mesh
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>

namespace engine {

class Material;
class Mesh;

/// How a renderer takes part in the shadow pass.
enum class ShadowCastingMode {
    Off,         ///< casts no shadow
    On,          ///< casts from the faces its material draws
    TwoSided,    ///< casts from both sides of every face (open or thin meshes still block light)
    ShadowsOnly, ///< casts a shadow but is not drawn itself
};

class MeshRenderer : public Component {
public:
    static constexpr ComponentKind Kind = ComponentKind::MeshRenderer;
    MeshRenderer() : Component(Kind) {}

    /// The material drawn with; the default lit material when null.
    std::shared_ptr<Material> material;
    /// Shadow casting of this renderer.
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    /// Whether other objects' shadows darken this one.
    bool receiveShadows = true;

    /// The mesh drawn: the one in the MeshFilter on this object, or null.
    const std::shared_ptr<Mesh>* FindMesh() const;
    /// World-space box around the mesh's bounds (all eight corners transformed); a zero box at the
    /// object's position when there is no mesh.
    Bounds bounds() const;
    /// Sets the material (the same as assigning `material`).
    void SetMaterial(std::shared_ptr<Material> value) { material = std::move(value); }

private:
    mutable Bounds cachedBounds;
    mutable unsigned long long boundsStamp = ~0ull;
    mutable std::uint64_t boundsVersion = ~0ull;
    mutable const Mesh* boundsMesh = nullptr;
};

/// The box holding `local` after it has been carried through `matrix`.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& matrix);

} // namespace engine
