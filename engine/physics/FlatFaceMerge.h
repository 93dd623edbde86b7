#pragma once
// Fewer, larger triangles for a triangle collider whose surface is mostly axis-aligned rectangles (a
// voxel mesh): every pair of triangles that makes one such rectangle joins the others of its plane,
// and each plane's covered area is cut again into as few rectangles as a greedy sweep finds, whatever
// the colours or facing that split them for drawing. The surface stays exactly where it was (every
// corner is one of the input's own coordinates), so rays and contacts meet it at the same places;
// the tree over it is a fraction of the size and built in a fraction of the time. Triangles that are
// not part of such a rectangle are kept as they are.
//
//   detail::FlatFaces merged = detail::MergeFlatFaces(positions, indices);
//   // merged.positions / merged.indices: the same surface as positions / indices
//
// The three axes merge apart from each other, so a caller may run them on three workers:
//
//   detail::FlatFaceScan scan = detail::ScanFlatFaces(positions, indices);   // or of parts of indices
//   detail::FlatFaces facingX = detail::MergeFlatFacesOn({&scan, 1}, 0);     // and 1, 2
//   // scan.others: the triangles that are no rectangle, as they are
//
// Bullet's triangles collide on both sides, so two faces of opposite facing on the same spot are one
// surface here; edges where a big rectangle meets several small ones (T-junctions) leave no gap,
// since both sides of the edge lie in one plane on the same line.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace engine::detail {

struct FlatFaces {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices; ///< three a triangle
};

/// An axis-aligned rectangle in the plane where its axis (the list it is in) is `level`, spanning
/// [u0, u1] × [v0, v1] along the next two axes in cyclic order (u × v points along +axis).
struct FlatRectangle {
    float level, u0, v0, u1, v1;
};

/// A mesh's triangles sorted for merging: the rectangles that pairs of them make, by the axis they
/// face along, and the triangles that are not part of one.
struct FlatFaceScan {
    std::array<std::vector<FlatRectangle>, 3> rectangles;
    FlatFaces others;
};

/// Pairs the triangles of `indices` over `positions` into rectangles (indices outside the positions
/// are dropped). Pure, as are the two below: safe on any thread.
FlatFaceScan ScanFlatFaces(std::span<const glm::vec3> positions, std::span<const std::uint32_t> indices);
/// The rectangles of `scans` (the scans of parts of one mesh) that face along `axis`, merged plane by
/// plane.
FlatFaces MergeFlatFacesOn(std::span<const FlatFaceScan> scans, int axis);
/// Adds the triangles of `from` to `to`.
void AppendFlatFaces(FlatFaces& to, const FlatFaces& from);
/// All in one: the triangles left as they are, then the merged rectangles of x, y and z.
FlatFaces MergeFlatFaces(std::span<const glm::vec3> positions, std::span<const std::uint32_t> indices);

} // namespace engine::detail
