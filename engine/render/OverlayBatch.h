#pragma once
// Screen-space triangles drawn over the scene after it has been rendered: the canvas UI, text and
// the immediate-mode labels all end up here. Coordinates are pixels with the origin at the bottom
// left, like every other screen point in the engine. The batch is emptied after each frame and keeps
// its capacity, so steady UI does not allocate.
//
//   auto& overlay = renderService.Overlay();
//   overlay.AddQuad({10, 10}, {110, 40}, {0, 0}, {1, 1}, {1, 0, 0, 1}, nullptr);  // a red bar
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

class Texture;

struct OverlayVertex {
    Vector2 position; ///< pixels, origin bottom left
    Vector2 uv;       ///< texture coordinate, (0, 0) at the texture's top left
    Color color;      ///< multiplies the texture
};

/// A run of triangles sharing one texture (null = plain colour).
struct OverlayCommand {
    const Texture* texture = nullptr;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

class OverlayBatch {
public:
    /// Adds an axis-aligned rectangle from `min` to `max` with texture coordinates `uvMin`..`uvMax`
    /// (uvMin goes with the rectangle's top-left corner).
    void AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color color, const Texture* texture);
    /// Adds one triangle.
    void AddTriangle(const OverlayVertex& a, const OverlayVertex& b, const OverlayVertex& c,
                     const Texture* texture);
    /// Empties the batch, keeping its memory.
    void Clear();

    const std::vector<OverlayVertex>& Vertices() const { return vertices; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    const std::vector<OverlayCommand>& Commands() const { return commands; }
    bool Empty() const { return commands.empty(); }

private:
    void Extend(const Texture* texture, std::uint32_t count);
    std::vector<OverlayVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<OverlayCommand> commands;
};

} // namespace engine
