#pragma once
// A generated stand-in for a sculpted or scanned model, the kind of file a level ships: one model
// in a 128^3 box, a solid body of overlapping lobes with a displaced, noisy surface, painted in
// bands and speckles over some sixty palette entries. Its voxels come column by column (x, then y,
// with z running fastest), the way a converter walks a scan, so neither the XYZI order nor the
// colours follow the grid's own layout. Header-only, for the benchmarks.
//
//   auto bytes = bench::SculptedModelBytes(1.0f);   // about 850k voxels
#include "vox_format/VoxWriter.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

/// Cells of the sculpted body for a given `scale` of its lobes (1.0 gives about 850k of 128^3).
inline std::vector<Pelmaro::VoxWriter::Cell> SculptedCells(float scale) {
    struct Lobe {
        float x, y, z, rx, ry, rz;
    };
    // Torso, head, two shoulders, a base: overlapping ellipsoids.
    const Lobe lobes[] = {{64, 64, 52, 40, 32, 44},
                          {64, 60, 104, 22, 22, 22},
                          {30, 64, 74, 22, 20, 18},
                          {98, 64, 74, 22, 20, 18},
                          {64, 64, 14, 50, 46, 14}};
    std::vector<Pelmaro::VoxWriter::Cell> cells;
    cells.reserve(900000);
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 128; ++y)
            for (int z = 0; z < 128; ++z) {
                // Surface displacement: a few octaves of smooth ripples, as a sculpting brush leaves.
                const float ripple = 0.06f * std::sin(x * 0.31f + z * 0.17f) * std::cos(y * 0.23f) +
                                     0.03f * std::sin(x * 0.83f - y * 0.61f + z * 0.47f) +
                                     0.015f * std::sin((x + 2 * y + 3 * z) * 1.37f);
                bool inside = false;
                for (const Lobe& l : lobes) {
                    const float dx = (x - l.x) / (l.rx * scale), dy = (y - l.y) / (l.ry * scale),
                                dz = (z - l.z) / (l.rz * scale);
                    if (dx * dx + dy * dy + dz * dz < 1.0f + ripple) {
                        inside = true;
                        break;
                    }
                }
                if (!inside) continue;
                // Paint: height bands, a stripe pattern and speckles over 60 entries.
                const unsigned speckle = (static_cast<unsigned>(x) * 73856093u) ^
                                         (static_cast<unsigned>(y) * 19349663u) ^
                                         (static_cast<unsigned>(z) * 83492791u);
                int colour = 1 + (z / 11) * 4 + ((x / 6 + y / 9) % 4);
                if (speckle % 13 == 0) colour = 50 + static_cast<int>(speckle % 10);
                cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>(z), static_cast<std::uint8_t>(colour)});
            }
    return cells;
}

/// The sculpted model as a whole VOX file, placed once.
inline std::vector<std::uint8_t> SculptedModelBytes(float scale) {
    Pelmaro::VoxWriter writer;
    const int model = writer.AddModel({128, 128, 128}, SculptedCells(scale));
    writer.PlaceModel(model, {0, 0, 64}, "sculpted");
    return writer.ToBytes();
}

} // namespace bench
