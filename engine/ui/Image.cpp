#include "engine/ui/Image.h"

#include "engine/render/OverlayBatch.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

void Image::SetTexture(std::shared_ptr<Texture> value) {
    loaded = std::move(value);
    loadedPath = sprite;
}

const Texture* Image::texture() {
    if (loadedPath != sprite) {
        loadedPath = sprite;
        loaded = sprite.empty() ? nullptr : Texture::Load(sprite);
    }
    return loaded.get();
}

void Image::Draw(OverlayBatch& batch, const Rect& r) {
    const Texture* tex = texture();
    float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return;
    if (amount >= 1.0f) {
        batch.AddQuad(r.min(), r.max(), {0, 0}, {1, 1}, color, tex);
        return;
    }
    if (fillMethod == FillMethod::Horizontal) {
        float w = r.width * amount;
        if (fillOrigin == 1)
            batch.AddQuad({r.xMax() - w, r.y}, r.max(), {1 - amount, 0}, {1, 1}, color, tex);
        else
            batch.AddQuad(r.min(), {r.x + w, r.yMax()}, {0, 0}, {amount, 1}, color, tex);
        return;
    }
    // Radial: a fan from the centre over the swept angle, cut at the rectangle's edge. The swept
    // range is split at the corners so that every fan triangle has its outer edge on one side.
    Vector2 c = r.center();
    Vector2 half = r.size() * 0.5f;
    auto edgePoint = [&](float angle) {
        Vector2 d(std::cos(angle), std::sin(angle));
        float t = std::min(std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f,
                           std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f);
        return c + d * t;
    };
    auto vertex = [&](Vector2 p) {
        Vector2 uv((p.x - r.x) / r.width, 1.0f - (p.y - r.y) / r.height);
        return OverlayVertex{p, uv, color};
    };
    const float pi = Mathf::PI;
    const float origins[4] = {-pi / 2, 0.0f, pi / 2, pi}; // bottom, right, top, left
    float start = origins[std::clamp(fillOrigin, 0, 3)];
    float sweep = 2.0f * pi * amount * (fillClockwise ? -1.0f : 1.0f);
    float cornerAngles[4] = {std::atan2(half.y, half.x), std::atan2(half.y, -half.x),
                             std::atan2(-half.y, -half.x), std::atan2(-half.y, half.x)};
    float stops[8];
    int n = 0;
    stops[n++] = 0.0f;
    for (float corner : cornerAngles) {
        // Offset of this corner from the start along the sweep direction, in [0, 2π).
        float off = (corner - start) * (fillClockwise ? -1.0f : 1.0f);
        off = std::fmod(std::fmod(off, 2 * pi) + 2 * pi, 2 * pi);
        if (off > 0.0f && off < std::fabs(sweep)) stops[n++] = off;
    }
    for (int i = 2; i < n; ++i) // at most four corners: a plain insertion sort
        for (int j = i; j > 1 && stops[j] < stops[j - 1]; --j) std::swap(stops[j], stops[j - 1]);
    stops[n++] = std::fabs(sweep);
    OverlayVertex centre = vertex(c);
    float dir = fillClockwise ? -1.0f : 1.0f;
    for (int i = 0; i + 1 < n; ++i) {
        Vector2 a = edgePoint(start + dir * stops[i]);
        Vector2 b = edgePoint(start + dir * stops[i + 1]);
        batch.AddTriangle(centre, vertex(a), vertex(b), tex);
    }
}

} // namespace engine
