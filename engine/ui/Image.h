#pragma once
// A coloured or textured rectangle, optionally filled only in part: horizontally from one side, or
// radially around its centre (a charge ring, a cooldown clock).
//
//   auto& ring = object.AddComponent<engine::Image>();
//   ring.sprite = "textures/ring.png";                 // from the packed assets; empty = plain colour
//   ring.fillMethod = engine::FillMethod::Radial360;
//   ring.fillOrigin = 2;                               // start at the top
//   ring.fillAmount = 0.25f;                           // a quarter of the ring, clockwise
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace engine {

class Texture;

enum class FillMethod { Horizontal, Radial360 };

class Image : public Graphic {
public:
    /// Asset path of the texture; empty draws plain colour.
    std::string sprite;
    /// Part shown, 0..1 (values outside are clamped).
    float fillAmount = 1.0f;
    /// How a fill below 1 is cut.
    FillMethod fillMethod = FillMethod::Radial360;
    /// Horizontal: 0 from the left, 1 from the right. Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    /// Radial360: the fill runs clockwise (true) or counter-clockwise from the origin.
    bool fillClockwise = true;

    /// Uses a texture directly instead of `sprite`.
    void SetTexture(std::shared_ptr<Texture> texture);
    /// The texture drawn (loaded from `sprite` on first use), or null.
    const Texture* texture();

    void Draw(OverlayBatch& batch, const Rect& screenRect) override;

private:
    std::shared_ptr<Texture> loaded;
    std::string loadedPath;
};

} // namespace engine
