#include "tools/level-gen/LevelScale.h"

#include <algorithm>
#include <cmath>

namespace levelgen {

Tuning ScaleLevel(const LevelDescription& level, std::span<const CanvasPart> parts) {
    const int size = std::max({level.size.x, level.size.y, level.size.z});
    Tuning t{};
    t.reach = std::clamp(size / 8.0f, 5.0f, 14.0f);
    if (UsesPreparedFragments(level)) t.reach = std::max(t.reach, 2.5f * level.fragRadiusMax);
    t.radius = t.reach + 3.0f;
    t.bombScale = std::clamp(size / 40.0f, 1.0f, 2.6f);
    switch (level.destructionType) {
    case 0:
    case 1: {
        // Loose pieces: the blast shoves the piece it hits; it should leave at about 20 m/s seen at
        // half the height of the tallest loose piece, and take a bite of ~150 cells.
        float mass = 0, height = 1;
        int smallest = 1 << 30;
        // A structure with no loose piece (it can only lose cells) is scaled as if it stood loose.
        const bool anyLoose =
            std::any_of(parts.begin(), parts.end(), [](const CanvasPart& p) { return p.loose; });
        for (const auto& part : parts)
            if (part.loose || !anyLoose) {
                mass = std::max(mass, part.voxels * kCellMass), height = std::max(height, float(part.size.z));
                smallest = std::min(smallest, part.voxels);
            }
        mass = std::max(mass, kCellMass);
        t.force = std::round(20.0f * mass * height * 0.5f);
        // A bite never eats more than a fifth of the smallest loose piece: a crate has to survive
        // the blasts that push it.
        t.strength = std::min(150.0f, smallest / 5.0f) / t.force;
        t.pieceForce = 0.05f;
        break;
    }
    case 2: {
        // Random-walk fragments of 6..18 cells, a bite of about reach³ / 2. Fewer, bigger pieces on
        // the big levels keep the frames after the blast short.
        const float budget = std::min(0.5f * t.reach * t.reach * t.reach, 900.0f);
        const int grow = size >= 96 ? 3 : 1;
        t.fragmentMin = 6 * grow;
        t.fragmentMax = 18 * grow;
        t.force = 600.0f;
        t.strength = budget / t.force;
        t.pieceForce = 7.0f * kCellMass * 0.5f * float(t.fragmentMin + t.fragmentMax);
        break;
    }
    default: {
        // Prepared fragments: about 6 of them on the smallest level, more on big ones.
        const float count = 6.0f + size / 16.0f;
        const float meanRadius = 0.5f * (level.fragRadiusMin + level.fragRadiusMax);
        t.force = 600.0f;
        t.strength = count * meanRadius / t.force;
        // A fragment holds about half of its sphere's cells.
        const float cells = 0.5f * 4.18879f * meanRadius * meanRadius * meanRadius;
        t.pieceForce = 6.0f * kCellMass * cells;
        break;
    }
    }
    // The table's push: a tall loose tower wants a nudge that tips it, not one that throws it
    // over the zone; chunks that should fly past the foot of the structure want more.
    if (level.destructionType <= 1)
        t.force = std::round(t.force * level.push), t.strength /= level.push;
    else
        t.pieceForce *= level.push;
    return t;
}

} // namespace levelgen
