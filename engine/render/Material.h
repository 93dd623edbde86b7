#pragma once
// How a surface is shaded: a shader by name, a colour, an optional texture and a few options.
// Materials are assets (assets/materials/*.json) loaded by path and shared:
//
//   { "shader": "Lit", "color": [1, 1, 1, 1], "options": { "cull": "back" } }
//
//   auto voxel = engine::Material::Load("materials/Voxel.json");   // cached; null + error if bad
//   auto red = engine::Material::Create("Unlit", {1, 0, 0, 1});    // made in code
//
// Shaders: "Lit" (vertex colour × colour, one directional light with shadows, ambient), "Unlit"
// (vertex colour × colour × texture) and "Particle" (unlit, for particle billboards and cubes).
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Texture;

/// Which faces a material draws.
enum class CullMode { Back, Front, Off };

class Material : public Object {
public:
    /// A material of `shader` tinted by `color`.
    static std::shared_ptr<Material> Create(std::string shader, Color color = {1, 1, 1, 1});
    /// Loads a material file from the packed assets; cached by path. Null and an error log when the
    /// file is missing or malformed (unknown shader, bad colour).
    static std::shared_ptr<Material> Load(std::string_view assetPath);
    /// Builds a material from the text of a material file; `origin` names it in messages.
    static std::shared_ptr<Material> Parse(std::string_view jsonText, std::string_view origin);
    /// Drops the cache of Load (tests that remount the assets).
    static void ClearCache();
    /// The lit vertex-colour material voxels use when a scene sets none.
    static std::shared_ptr<Material> DefaultLit();
    /// True for the shader names the renderer knows.
    static bool IsKnownShader(std::string_view shader);

    std::string shader = "Lit";           ///< "Lit", "Unlit" or "Particle"
    Color color{1, 1, 1, 1};              ///< multiplies the vertex colours
    std::shared_ptr<Texture> mainTexture; ///< optional, sampled with UV0 (unlit and particle)
    CullMode cull = CullMode::Back;       ///< faces not drawn
    bool useVertexColors = true;          ///< multiply by the mesh's colours when it has them
    bool transparent = false;             ///< alpha-blended, drawn after the opaque meshes
    bool receiveShadows = true;           ///< lit only: darken where the light is blocked
    std::string path;                     ///< the asset it came from, empty when made in code
};

} // namespace engine
