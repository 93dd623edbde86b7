// Merging a collider's flat rectangles: the surface stays the same point set, in fewer triangles.
#include "engine/physics/FlatFaceMerge.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <functional>
#include <random>

namespace {

using engine::detail::FlatFaces;
using engine::detail::MergeFlatFaces;

// A loose list of triangles in which each shape adds its own vertices. Neighbouring quads
// therefore share no indices, and a merge has to recognise common edges by position.
struct Soup {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;

    /// A rectangle in the plane y = `y` over [x0, x1] × [z0, z1], as two triangles split along
    /// either diagonal and wound either way.
    void Quad(float y, float x0, float z0, float x1, float z1, bool flip = false,
              bool otherDiagonal = false) {
        const auto base = static_cast<std::uint32_t>(positions.size());
        positions.insert(positions.end(), {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}});
        // Corners run around the rectangle from (x0, z0), so the default split follows the
        // diagonal 0-2 and the other one 1-3.
        std::vector<std::uint32_t> t = otherDiagonal ? std::vector<std::uint32_t>{0, 1, 3, 1, 2, 3}
                                                     : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
        // Swapping two corners of each triangle reverses its winding: 0, 1, 2 becomes 0, 2, 1.
        if (flip)
            for (std::size_t i = 0; i < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
        for (std::uint32_t i : t) indices.push_back(base + i);
    }
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        const auto base = static_cast<std::uint32_t>(positions.size());
        positions.insert(positions.end(), {a, b, c});
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
};

// Sums half the length of each cross product. The sign is lost, so opposite windings do not
// cancel, and overlapping triangles count twice.
float AreaOf(const std::vector<glm::vec3>& p, const std::vector<std::uint32_t>& i) {
    float area = 0.0f;
    for (std::size_t t = 0; t + 2 < i.size(); t += 3)
        area += 0.5f * glm::length(glm::cross(p[i[t + 1]] - p[i[t]], p[i[t + 2]] - p[i[t]]));
    return area;
}

// Whether the point (x, z) in plane y lies inside one of the triangles (edges count as inside).
bool Covers(const FlatFaces& f, float y, float x, float z) {
    for (std::size_t t = 0; t + 2 < f.indices.size(); t += 3) {
        const glm::vec3 a = f.positions[f.indices[t]], b = f.positions[f.indices[t + 1]],
                        c = f.positions[f.indices[t + 2]];
        // Compared exactly, so a triangle whose height drifted at all in the merge would count as
        // missing from the plane.
        if (a.y != y || b.y != y || c.y != y) continue;
        // The sign tells on which side of the edge p to q the point lies. For (0,0), (1,0), (1,1)
        // and the point (0.5, 0.25) the three values are 0.25, 0.5 and 0.25: one sign, so inside.
        // All negative is accepted too, since the winding may go either way.
        auto side = [&](glm::vec3 p, glm::vec3 q) {
            return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x);
        };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
    }
    return false;
}

TEST(FlatFaceMerge, RectanglesOfAPlaneBecomeTheFewestThatCoverTheSameArea) {
    // Count and area are checked together: the count alone would accept lost surface, the area
    // alone would accept faces left unmerged.
    struct Case {
        const char* name;
        std::function<void(Soup&)> build;
        std::size_t triangles; // after the merge
        float area;
    };
    const std::vector<Case> cases{
        {"a grid of unit quads of any winding and diagonal is one rectangle",
         [](Soup& s) {
             // 6 by 4 quads are 48 triangles. Winding alternates like a chessboard and every third
             // column uses the other diagonal, so neither may matter to the result.
             for (int x = 0; x < 6; ++x)
                 for (int z = 0; z < 4; ++z)
                     s.Quad(0.5f, x - 0.5f, z - 0.5f, x + 0.5f, z + 0.5f, (x + z) % 2, x % 3 == 0);
         },
         2, 24.0f},
        {"the same face twice, facing both ways, is one surface",
         [](Soup& s) {
             // The input's area sums to 12, but the surface is 2 by 3, so 6 must remain.
             s.Quad(1.0f, 0, 0, 2, 3);
             s.Quad(1.0f, 0, 0, 2, 3, true);
         },
         2, 6.0f},
        {"an L of three quads is two rectangles",
         [](Soup& s) {
             // Two of the squares form a 2 by 1 strip and the third stands alone: two rectangles,
             // four triangles.
             s.Quad(0, 0, 0, 1, 1);
             s.Quad(0, 1, 0, 2, 1);
             s.Quad(0, 0, 1, 1, 2);
         },
         4, 3.0f},
        {"quads in different planes stay apart",
         [](Soup& s) {
             // Seen from above the two squares touch at x = 1, so only their heights keep them
             // apart.
             s.Quad(0, 0, 0, 1, 1);
             s.Quad(1, 1, 0, 2, 1);
         },
         4, 2.0f},
        {"two triangles that overlap instead of halving a box are kept as they are",
         [](Soup& s) {
             // Each has half the area of the unit box, yet together they cover 0.75 of it, as they
             // overlap by 0.25. AreaOf counts the overlap twice, hence 1.0.
             s.Triangle({0, 0, 0}, {1, 0, 0}, {1, 0, 1});
             s.Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
         },
         2, 1.0f},
        {"a slanted triangle is kept, the quad beside it merged",
         [](Soup& s) {
             // One slanted triangle plus two for the merged 2 by 1 rectangle gives three.
             s.Triangle({0, 0, 0}, {1, 1, 0}, {0, 1, 1});
             s.Quad(0, 0, 0, 1, 1);
             s.Quad(0, 1, 0, 2, 1);
         },
         3, 2.0f + 0.5f * glm::length(glm::cross(glm::vec3(1, 1, 0), glm::vec3(0, 1, 1)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Soup soup;
        c.build(soup);
        const FlatFaces merged = MergeFlatFaces(soup.positions, soup.indices);
        EXPECT_EQ(merged.indices.size() / 3, c.triangles);
        EXPECT_NEAR(AreaOf(merged.positions, merged.indices), c.area, 1e-4f);
    }
}

TEST(FlatFaceMerge, RandomCoverageOfAPlaneKeepsEveryPointAndAddsNone) {
    // Unit squares of a 20 × 20 board, some of them split into smaller rectangles of odd sizes (as a
    // mesher's colours split them), others left out: every sample point is covered after the merge
    // exactly where it was before.
    std::mt19937 rng(11);
    // The constant seed repeats the same board on each run. On average 240 of the 400 cells are
    // filled and 72 of those are split.
    std::bernoulli_distribution present(0.6), split(0.3);
    Soup soup;
    std::vector<std::vector<bool>> filled(20, std::vector<bool>(20));
    for (int x = 0; x < 20; ++x)
        for (int z = 0; z < 20; ++z) {
            // Assigns and tests in one go: the cell's state is kept for the check at the end, and
            // an empty cell adds no quad.
            if (!(filled[x][z] = present(rng))) continue;
            if (split(rng)) {
                // The pieces are 0.3 and 0.7 wide, with opposite windings and different diagonals.
                soup.Quad(2.0f, float(x), float(z), x + 0.3f, z + 1.0f, true);
                soup.Quad(2.0f, x + 0.3f, float(z), x + 1.0f, z + 1.0f, false, true);
            } else {
                soup.Quad(2.0f, float(x), float(z), x + 1.0f, z + 1.0f);
            }
        }
    const FlatFaces merged = MergeFlatFaces(soup.positions, soup.indices);
    EXPECT_LT(merged.indices.size(), soup.indices.size() / 2);
    // The input quads do not overlap, so the sums of both sides can be compared directly.
    EXPECT_NEAR(AreaOf(merged.positions, merged.indices), AreaOf(soup.positions, soup.indices), 1e-3f);
    // The samples stay clear of the cell borders, because Covers counts edges as inside and a
    // filled neighbour would make an empty cell look covered. 0.1 falls in the narrow piece of a
    // split cell, 0.5 and 0.8 in the wide one.
    for (int x = 0; x < 20; ++x)
        for (int z = 0; z < 20; ++z)
            for (glm::vec2 at : {glm::vec2(0.5f, 0.5f), glm::vec2(0.1f, 0.9f), glm::vec2(0.8f, 0.2f)})
                ASSERT_EQ(Covers(merged, 2.0f, x + at.x, z + at.y), bool(filled[x][z]))
                    << "cell " << x << ", " << z;
}

} // namespace
