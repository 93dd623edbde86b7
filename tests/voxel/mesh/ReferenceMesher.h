/*
 * Turns a dense grid of cells into merged quads, one cutting plane at a time. MeshPlane compares
 * the cells on both sides of the plane, notes exposed faces in a mask, then grows rectangles of
 * equal faces and erases each once it is emitted. MeshAll joins the planes of all three axes, so
 * the quad order follows from its loops.
 */
#pragma once
// A plain, cell-by-cell greedy mesher written straight from the rules, with nothing optimised: the
// full TempBlock face mask per plane and the width-then-height merge. The fast jobs must give exactly
// its quads in exactly its order.
//
//   auto quads = reference::MeshAll(cells, size);          // axes x, y, z; planes ascending
//   auto plane = reference::MeshPlane(cells, size, 1, -1); // one plane
#include "voxel/mesh/MeshQuad.h"
#include "voxel/grid/TempBlock.h"

#include <vector>

#include <glm/vec3.hpp>

namespace reference {

inline std::vector<Trelvik::MeshQuad> MeshPlane(const std::vector<Trelvik::TempBlock>& blocks,
                                                glm::ivec3 size, int d, int p) {
    using Trelvik::TempBlock;
    std::vector<Trelvik::MeshQuad> out;
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    const int su = size[u], sv = size[v], sd = size[d];
    // Cells are stored with x running fastest, then y, then z.
    auto at = [&](glm::ivec3 c) -> const TempBlock& { return blocks[c.x + size.x * (c.y + size.y * c.z)]; };
    std::vector<TempBlock> mask(static_cast<std::size_t>(su) * sv);
    const TempBlock empty{};
    for (int j = 0; j < sv; ++j) {
        for (int i = 0; i < su; ++i) {
            glm::ivec3 c(0);
            c[d] = p;
            c[u] = i;
            c[v] = j;
            glm::ivec3 next = c;
            next[d] += 1;
            // Plane p lies between cells p and p + 1 along d. Past either end the reference binds
            // to the empty cell, so border faces show and the grid is not read out of range.
            const TempBlock& lower = p >= 0 ? at(c) : empty;
            const TempBlock& upper = p < sd - 1 ? at(next) : empty;
            TempBlock& m = mask[i + su * j];
            if (lower.active == upper.active)
                m = TempBlock{};
            else if (lower.active)
                m = TempBlock{lower.color, 0, -1};
            else
                m = TempBlock{upper.color, 0, 1};
        }
    }
    for (int j = 0; j < sv; ++j) {
        for (int i = 0; i < su;) {
            const int n = i + su * j;
            if (mask[n].normal == 0) {
                ++i;
                continue;
            }
            int w = 1;
            while (i + w < su && mask[n + w].Equals(mask[n])) ++w;
            int h = 1;
            bool done = false;
            while (j + h < sv) {
                // The quad grows by a row only if all w cells of that row match its first cell;
                // one mismatch ends the height.
                for (int k = 0; k < w; ++k) {
                    if (!mask[n + k + su * h].Equals(mask[n])) {
                        done = true;
                        break;
                    }
                }
                if (done) break;
                ++h;
            }
            glm::vec3 P(0.0f), du(0.0f), dv(0.0f);
            // Cells are centred on whole coordinates, so p = -1 puts the face at -0.5, the outer
            // side of cell 0.
            P[d] = p + 0.5f;
            P[u] = i - 0.5f;
            P[v] = j - 0.5f;
            du[u] = static_cast<float>(w);
            dv[v] = static_cast<float>(h);
            out.emplace_back(P, P + du, P + du + dv, P + dv, mask[n]);
            // Erasing the covered cells keeps later rows from emitting them again.
            for (int l = 0; l < h; ++l)
                for (int k = 0; k < w; ++k) mask[n + k + su * l] = TempBlock{};
            i += w;
        }
    }
    return out;
}

inline std::vector<Trelvik::MeshQuad> MeshAll(const std::vector<Trelvik::TempBlock>& blocks,
                                              glm::ivec3 size) {
    std::vector<Trelvik::MeshQuad> all;
    for (int d = 0; d < 3; ++d) {
        // A size of 4 has 5 planes, -1 to 3, counting both outer sides.
        for (int p = -1; p < size[d]; ++p) {
            auto plane = MeshPlane(blocks, size, d, p);
            all.insert(all.end(), plane.begin(), plane.end());
        }
    }
    return all;
}

} // namespace reference
