/*
 * Stores a triangle mesh's arrays, checking incoming data before it replaces what is held. Indices
 * and per-vertex arrays are checked against the current vertex count, so positions have to be set
 * first. Accepted changes bump the version through Touch, and that outdates a packed form handed
 * over earlier. Colours, UVs and normals may be held in a compact or pending form, which the const
 * getters spell out on first read without moving the version. Normals come from a fast path for
 * separate quads, or from a pass over the whole mesh for other layouts.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Log.h"
#include "engine/render/PackedMesh.h"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {
constexpr std::int64_t MaxUInt16Index = 65535;

/// Largest value, 0 for none. Four independent lanes, so the compare chain does not serialise.
std::uint32_t Largest(std::span<const std::uint32_t> values) {
    const std::uint32_t* p = values.data();
    const std::size_t n = values.size();
    std::uint32_t m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    std::size_t i = 0;
    // With 10 values the lanes cover indices 0 to 7, and the loop below folds 8 and 9 into the
    // first lane.
    for (; i + 4 <= n; i += 4) {
        m0 = std::max(m0, p[i]);
        m1 = std::max(m1, p[i + 1]);
        m2 = std::max(m2, p[i + 2]);
        m3 = std::max(m3, p[i + 3]);
    }
    for (; i < n; ++i) m0 = std::max(m0, p[i]);
    return std::max(std::max(m0, m1), std::max(m2, m3));
}
} // namespace

// The packed form is not dropped here; Touch makes it stale, so PackedForm() returns null from
// then on.
void Mesh::Clear() {
    vertices.clear();
    indices.clear();
    colors.clear();
    uvs.clear();
    quadColors.clear();
    quadCornerUVs = false;
    normals.clear();
    normalsOnRead = false;
    bounds = {};
    Touch();
}

// Indices, colours, UVs and bounds stay as they were, so a caller changing the vertex count must
// set them again. Dropping normalsOnRead cancels normals still waiting to be made from the old
// positions.
void Mesh::SetVertices(std::span<const glm::vec3> positions) {
    vertices.assign(positions.begin(), positions.end());
    normalsOnRead = false;
    Touch();
}

void Mesh::SetVertices(std::vector<glm::vec3>&& positions) {
    vertices = std::move(positions);
    normalsOnRead = false;
    Touch();
}

bool Mesh::SetIndexFormat(IndexFormat format) {
    // Only narrowing needs the scan over the indices. An index of exactly 65535 still fits, and a
    // mesh without indices takes either format.
    if (format == IndexFormat::UInt16 && !indices.empty() &&
        *std::max_element(indices.begin(), indices.end()) > MaxUInt16Index) {
        Log::Error("Mesh index format UInt16 refused: the mesh indexes vertices above 65535", this);
        return false;
    }
    indexFormat = format;
    Touch();
    return true;
}

// Shared gate of the SetIndices overloads, run before anything is stored so that a refusal leaves
// the mesh as it was. `largest` stands for the whole list; a negative value reports a negative
// index.
bool Mesh::AcceptIndices(std::span<const std::uint32_t> values, std::int64_t largest) const {
    if (values.size() % 3 != 0) {
        Log::Error("Mesh indices refused: " + std::to_string(values.size()) +
                       " indices do not make whole triangles",
                   this);
        return false;
    }
    // With 4 vertices a largest index of 3 passes and 4 is refused. The empty test lets an empty
    // list through on a mesh without vertices, where 0 >= 0 would otherwise refuse it.
    if (largest < 0 || (!values.empty() && largest >= static_cast<std::int64_t>(vertices.size()))) {
        Log::Error("Mesh indices refused: index " + std::to_string(largest) + " is outside the " +
                       std::to_string(vertices.size()) + " vertices",
                   this);
        return false;
    }
    if (indexFormat == IndexFormat::UInt16 && largest > MaxUInt16Index) {
        Log::Error("Mesh indices refused: index " + std::to_string(largest) +
                       " does not fit the 16-bit index format",
                   this);
        return false;
    }
    return true;
}

bool Mesh::SetIndices(std::span<const std::uint32_t> values) {
    const std::int64_t largest = Largest(values);
    if (!AcceptIndices(values, largest)) return false;
    indices.assign(values.begin(), values.end());
    normalsOnRead = false;
    Touch();
    return true;
}

// The values are moved only after the checks, so a refused vector still holds its contents for the
// caller.
bool Mesh::SetIndices(std::vector<std::uint32_t>&& values) {
    const std::int64_t largest = Largest(values);
    if (!AcceptIndices(values, largest)) return false;
    indices = std::move(values);
    normalsOnRead = false;
    Touch();
    return true;
}

// `largest` is taken on trust from the caller and must not be below the true maximum, or an
// out-of-range index gets past the checks. For an empty list it is ignored and 0 is used.
bool Mesh::SetIndices(std::vector<std::uint32_t>&& values, std::uint32_t largest) {
    if (!AcceptIndices(values, values.empty() ? 0 : largest)) return false;
    indices = std::move(values);
    normalsOnRead = false;
    Touch();
    return true;
}

// The range is taken from the signed values, because a negative index turns into a huge unsigned
// one when converted.
bool Mesh::SetIndices(std::span<const int> values) {
    int smallest = 0, largest = 0;
    if (!values.empty()) {
        auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        smallest = *lo;
        largest = *hi;
    }
    std::vector<std::uint32_t> converted(values.begin(), values.end());
    // For {0, 1, -2} this passes -2, so the list is refused and the message names the real index
    // instead of 4294967294.
    if (!AcceptIndices(converted, smallest < 0 ? smallest : largest)) return false;
    indices = std::move(converted);
    normalsOnRead = false;
    Touch();
    return true;
}

// An empty array is accepted whatever the vertex count, which is how a caller removes the colours,
// UVs or normals.
bool Mesh::AcceptPerVertex(std::size_t count, const char* what) const {
    if (count == 0 || count == vertices.size()) return true;
    Log::Error(std::string("Mesh ") + what + " refused: " + std::to_string(count) + " values for " +
                   std::to_string(vertices.size()) + " vertices",
               this);
    return false;
}

bool Mesh::SetColors(std::span<const glm::vec4> values) {
    if (!AcceptPerVertex(values.size(), "colours")) return false;
    // The quad colours must go, or Colors() could rebuild its array from them and QuadColors()
    // would report colours no longer in use.
    quadColors.clear();
    colors.assign(values.begin(), values.end());
    Touch();
    return true;
}

bool Mesh::SetColors(std::vector<glm::vec4>&& values) {
    if (!AcceptPerVertex(values.size(), "colours")) return false;
    quadColors.clear();
    colors = std::move(values);
    Touch();
    return true;
}

bool Mesh::SetUVs(std::vector<glm::vec2>&& values) {
    if (!AcceptPerVertex(values.size(), "UVs")) return false;
    // Without this reset, UVs() would write the corner pattern over an array whose length differs
    // from the vertex count, such as an empty one.
    quadCornerUVs = false;
    uvs = std::move(values);
    Touch();
    return true;
}

bool Mesh::SetUVs(std::span<const glm::vec2> values) {
    if (!AcceptPerVertex(values.size(), "UVs")) return false;
    quadCornerUVs = false;
    uvs.assign(values.begin(), values.end());
    Touch();
    return true;
}

bool Mesh::SetNormals(std::span<const glm::vec3> values) {
    if (!AcceptPerVertex(values.size(), "normals")) return false;
    normals.assign(values.begin(), values.end());
    // Explicit normals win over pending ones; with the flag left set, the next Normals() call
    // would overwrite them.
    normalsOnRead = false;
    Touch();
    return true;
}

bool Mesh::SetNormals(std::vector<glm::vec3>&& values) {
    if (!AcceptPerVertex(values.size(), "normals")) return false;
    normals = std::move(values);
    normalsOnRead = false;
    Touch();
    return true;
}

const std::vector<glm::vec4>& Mesh::Colors() const {
    // SetQuadColors empties `colors`, so a length mismatch means the expansion is still due. Two
    // quad colours become 8 entries, and later reads return those directly. The version stays put
    // because the mesh's colours have not changed, only their storage.
    if (!quadColors.empty() && colors.size() != 4 * quadColors.size()) {
        colors.resize(4 * quadColors.size());
        for (std::size_t q = 0; q < quadColors.size(); ++q)
            colors[4 * q] = colors[4 * q + 1] = colors[4 * q + 2] = colors[4 * q + 3] = quadColors[q];
    }
    return colors;
}

const std::vector<glm::vec2>& Mesh::UVs() const {
    // SetQuadCornerUVs leaves `uvs` empty, so the first read fills it. The length is compared with
    // the current vertex count, so a change in that count also makes the pattern anew.
    if (quadCornerUVs && uvs.size() != vertices.size()) {
        uvs.resize(vertices.size());
        for (std::size_t v = 0; v + 3 < uvs.size(); v += 4) {
            uvs[v] = {0.0f, 0.0f};
            uvs[v + 1] = {0.0f, 1.0f};
            uvs[v + 2] = {1.0f, 0.0f};
            uvs[v + 3] = {1.0f, 1.0f};
        }
    }
    return uvs;
}

bool Mesh::SetQuadColors(std::vector<glm::vec4>&& perQuad) {
    // Both tests work on whole quads: 8 vertices need exactly 2 colours, while 6 vertices are
    // refused for any number of them.
    if (vertices.size() % 4 != 0 || perQuad.size() * 4 != vertices.size()) {
        Log::Error("Mesh quad colours refused: " + std::to_string(perQuad.size()) + " values for " +
                       std::to_string(vertices.size()) + " vertices",
                   this);
        return false;
    }
    // Emptying the per-vertex array is what makes Colors() expand the new values; an old array of
    // matching length would be returned as it is.
    colors.clear();
    quadColors = std::move(perQuad);
    Touch();
    return true;
}

bool Mesh::SetQuadCornerUVs() {
    if (vertices.size() % 4 != 0) {
        Log::Error("Mesh quad UVs refused: " + std::to_string(vertices.size()) +
                       " vertices are not whole quads",
                   this);
        return false;
    }
    uvs.clear();
    quadCornerUVs = true;
    Touch();
    return true;
}

void Mesh::SetBounds(const Bounds& value) {
    bounds = value;
    Touch();
}

// On false, `lo` and `hi` are left unwritten, so callers must test the result before using them.
bool Mesh::MinMaxOf(std::span<const glm::vec3> positions, glm::vec3& lo, glm::vec3& hi) {
    if (positions.empty()) return false;
    // Plain per-component loops (same picks as glm::min / glm::max) that the compiler keeps in
    // registers; the vector forms went through memory for every vertex.
    float lx = positions.front().x, ly = positions.front().y, lz = positions.front().z;
    float hx = lx, hy = ly, hz = lz;
    for (const glm::vec3& p : positions) {
        // Each comparison keeps the current value when it is false, so a NaN coordinate after the
        // first position is passed over.
        lx = p.x < lx ? p.x : lx;
        ly = p.y < ly ? p.y : ly;
        lz = p.z < lz ? p.z : lz;
        hx = hx < p.x ? p.x : hx;
        hy = hy < p.y ? p.y : hy;
        hz = hz < p.z ? p.z : hz;
    }
    lo = glm::vec3(lx, ly, lz);
    hi = glm::vec3(hx, hy, hz);
    return true;
}

Bounds Mesh::BoundsOf(std::span<const glm::vec3> positions) {
    glm::vec3 lo, hi;
    if (!MinMaxOf(positions, lo, hi)) return {};
    return Bounds::FromMinMax(lo, hi);
}

// The setters do not do this themselves, so it has to be called again after the positions change.
void Mesh::RecalculateBounds() {
    bounds = BoundsOf(vertices);
    Touch();
}

void Mesh::RecalculateNormals() {
    normals = NormalsOf(vertices, indices);
    normalsOnRead = false;
    Touch();
}

// Works as a scatter: each triangle adds its face vector to its three corners, and a second loop
// normalises the sums. The indices are used unchecked and must be below the vertex count.
std::vector<glm::vec3> Mesh::NormalsOf(std::span<const glm::vec3> vertices,
                                       std::span<const std::uint32_t> indices) {
    std::vector<glm::vec3> sums(vertices.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // The unnormalised cross product weighs each triangle by its area.
        glm::vec3 face = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        sums[a] += face;
        sums[b] += face;
        sums[c] += face;
    }
    for (auto& n : sums) {
        float len = glm::length(n);
        // The sum is zero for an unused vertex, for degenerate triangles or when opposite faces
        // cancel; the test avoids dividing by zero there.
        n = len > 0.0f ? n / len : glm::vec3(0.0f);
    }
    return sums;
}

namespace {
/// What RecalculateNormals makes of a vertex's summed face normals. A sum along one axis, which is
/// every sum of an axis-aligned quad, needs no square root: its length is its one component's
/// magnitude (while that squares within float range), so the division gives exactly +-1 there and
/// keeps the other (signed) zeros.
glm::vec3 NormalisedSum(const glm::vec3& sum) {
    const float len = glm::length(sum);
    return len > 0.0f ? sum / len : glm::vec3(0.0f);
}

/// Magnitudes whose square is a normal float: sqrt(c * c) gives |c| back exactly.
constexpr float SmallestAxisSum = 1e-18f, LargestAxisSum = 1e18f;

#if defined(__SSE2__)
// Handles all three components at once when exactly one is nonzero. For (0, -4, 0), `axes` and
// `usable` are both 2, and the result is (0, -1, 0). Any other sum goes to the square root
// version.
inline glm::vec3 NormalOfSum(const glm::vec3& sum) {
    const __m128 v = _mm_setr_ps(sum.x, sum.y, sum.z, 0.0f);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    const __m128 nonZero = _mm_cmpneq_ps(v, _mm_setzero_ps());
    const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(SmallestAxisSum)),
                                      _mm_cmple_ps(magnitude, _mm_set1_ps(LargestAxisSum)));
    // The mask drops the fourth lane, which is only padding. A NaN counts as nonzero but is never
    // in range, so it ends up in the fallback.
    const int axes = _mm_movemask_ps(nonZero) & 7;
    const int usable = _mm_movemask_ps(inRange) & 7;
    if ((axes != 1 && axes != 2 && axes != 4) || (usable & axes) != axes) [[unlikely]]
        return NormalisedSum(sum);
    // The one axis becomes +-1 with its sign; the zeros (signed) stay as they are.
    const __m128 unit = _mm_or_ps(_mm_and_ps(v, _mm_set1_ps(-0.0f)), _mm_set1_ps(1.0f));
    // Picks per lane: the signed 1 where the component is nonzero, the original bits elsewhere, so
    // that a -0 stays -0.
    const __m128 r = _mm_or_ps(_mm_and_ps(nonZero, unit), _mm_andnot_ps(nonZero, v));
    alignas(16) float out[4];
    _mm_store_ps(out, r);
    return {out[0], out[1], out[2]};
}
#else
inline glm::vec3 NormalOfSum(const glm::vec3& sum) {
    const int nonZero = (sum.x != 0.0f) + (sum.y != 0.0f) + (sum.z != 0.0f);
    const float axis = sum.x != 0.0f ? sum.x : (sum.y != 0.0f ? sum.y : sum.z);
    const float magnitude = axis < 0.0f ? -axis : axis;
    // The range test is written negated so that a NaN, which fails both comparisons, takes the
    // fallback too.
    if (nonZero != 1 || !(magnitude >= SmallestAxisSum && magnitude <= LargestAxisSum)) [[unlikely]]
        return NormalisedSum(sum);
    auto unit = [](float c) { return c == 0.0f ? c : (c > 0.0f ? 1.0f : -1.0f); };
    return {unit(sum.x), unit(sum.y), unit(sum.z)};
}
#endif
} // namespace

namespace {
/// The normals of one separate quad (vertices v[0..3], used by its six indices t, relative to its
/// first vertex): its two triangles' face normals summed per vertex in triangle order, from zero,
/// exactly the arithmetic of the whole-mesh pass.
void QuadNormals(const glm::vec3* v, const std::uint32_t* t, glm::vec3* n) {
    glm::vec3 sums[4] = {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
    for (int tri = 0; tri < 2; ++tri) {
        const std::uint32_t a = t[3 * tri], b = t[3 * tri + 1], c = t[3 * tri + 2];
        const glm::vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        sums[a] += face;
        sums[b] += face;
        sums[c] += face;
    }
    for (int k = 0; k < 4; ++k) n[k] = NormalOfSum(sums[k]);
}

/// QuadNormals for the voxel mesher's two index patterns, (0, 1, 3, 3, 2, 0) and (0, 3, 1, 3, 0, 2),
/// written out so that nothing goes through the index values: the same sums in the same order.
template <bool Up> void LayoutQuadNormals(const glm::vec3* v, glm::vec3* n) {
    // Adding to zero looks redundant but is part of matching the whole-mesh pass bit for bit: its
    // sums start at +0, which turns a -0 component into +0.
    const glm::vec3 zero(0.0f);
    glm::vec3 first, second;
    if constexpr (Up) {
        first = glm::cross(v[1] - v[0], v[3] - v[0]);  // triangle 0, 1, 3
        second = glm::cross(v[2] - v[3], v[0] - v[3]); // triangle 3, 2, 0
    } else {
        first = glm::cross(v[3] - v[0], v[1] - v[0]);  // triangle 0, 3, 1
        second = glm::cross(v[0] - v[3], v[2] - v[3]); // triangle 3, 0, 2
    }
    // The grouping fixes the order of the additions, since float sums depend on it. With corners
    // (0,0,0), (0,0,1), (1,0,0), (1,0,1) and `Up`, both faces are (0, 1, 0), the sum is (0, 2, 0)
    // and the normal is (0, 1, 0).
    const glm::vec3 both = NormalOfSum((zero + first) + second); // vertices 0 and 3 are in both triangles
    n[0] = both;
    n[1] = NormalOfSum(zero + first);
    n[2] = NormalOfSum(zero + second);
    n[3] = both;
}
} // namespace

bool Mesh::QuadNormalsOf(std::span<const glm::vec3> positions, std::span<const std::uint32_t> indices,
                         std::vector<glm::vec3>& result) {
    const std::size_t quads = positions.size() / 4;
    // Checked before the resize, so that a refused layout leaves `result` untouched. It also
    // guarantees that the relative indices below are 0 to 3.
    if (!SeparateQuads(positions.size(), indices)) return false;
    result.resize(positions.size());
    glm::vec3* const out = result.data();
    for (std::size_t q = 0; q < quads; ++q) {
        const std::uint32_t* t = indices.data() + 6 * q;
        const glm::vec3* v = positions.data() + 4 * q;
        glm::vec3* n = out + 4 * q;
        const std::uint32_t base = static_cast<std::uint32_t>(4 * q);
        // Rebasing lets every quad be compared with the same fixed patterns: quad 2 has base 8, so
        // its index 11 becomes 3.
        const std::uint32_t r[6] = {t[0] - base, t[1] - base, t[2] - base,
                                    t[3] - base, t[4] - base, t[5] - base};
        // Only this quad's two triangles touch its vertices, so summing them quad by quad does
        // exactly the arithmetic of the whole-mesh pass.
        SeparateQuadNormals(v, r, n);
    }
    return true;
}

bool Mesh::SeparateQuads(std::size_t vertexCount, std::span<const std::uint32_t> indices) {
    const std::size_t quads = vertexCount / 4;
    if (vertexCount % 4 != 0 || indices.size() != 6 * quads) return false;
    for (std::size_t q = 0; q < quads; ++q) {
        const std::uint32_t* t = indices.data() + 6 * q;
        const std::uint32_t base = static_cast<std::uint32_t>(4 * q);
        for (int k = 0; k < 6; ++k) {
            // One unsigned comparison covers both ends of the range. For quad 2, index 12 gives 4,
            // and index 7 wraps round to 4294967295; both are refused.
            if (t[k] - base > 3u) return false;
        }
    }
    return true;
}

// Picks the written-out version for the two known index patterns and the indexed one for any other
// order. All give the same bits, so the choice affects only speed.
void Mesh::SeparateQuadNormals(const glm::vec3* v, const std::uint32_t* r, glm::vec3* n) {
    if (r[0] == 0 && r[1] == 1 && r[2] == 3 && r[3] == 3 && r[4] == 2 && r[5] == 0)
        LayoutQuadNormals<true>(v, n);
    else if (r[0] == 0 && r[1] == 3 && r[2] == 1 && r[3] == 3 && r[4] == 0 && r[5] == 2)
        LayoutQuadNormals<false>(v, n);
    else
        QuadNormals(v, r, n);
}

void Mesh::MesherQuadNormals(const glm::vec3* corners, bool up, glm::vec3* out) {
    if (up)
        LayoutQuadNormals<true>(corners, out);
    else
        LayoutQuadNormals<false>(corners, out);
}

// Fills the array once and clears the flag, so later reads return it directly. The version is not
// bumped, so a read causes no new upload and keeps the packed form valid.
const std::vector<glm::vec3>& Mesh::Normals() const {
    if (normalsOnRead) {
        normalsOnRead = false;
        // Into the array the mesh already holds (from the pool, or of an earlier read).
        if (!QuadNormalsOf(vertices, indices, normals)) normals = NormalsOf(vertices, indices);
    }
    return normals;
}

// The layout is not checked here; Normals() falls back to the whole-mesh pass if the mesh turns
// out not to be separate quads.
void Mesh::SetQuadNormalsOnRead() {
    normalsOnRead = true;
    Touch();
}

// Call this after the last change to the mesh: it ties the form to the current version, and the
// next Touch makes it stale.
void Mesh::SetPackedForm(std::shared_ptr<PackedMesh> packed) {
    packedForm = std::move(packed);
    packedVersion = version; // what is drawn does not change
}

const PackedMesh* Mesh::PackedForm() const {
    return packedForm && packedVersion == version ? packedForm.get() : nullptr;
}

// The mesh lets go of the form even when it is stale, but the caller then gets null. A form set at
// version 7 and taken at version 8 is simply released.
std::shared_ptr<PackedMesh> Mesh::TakePackedForm() const {
    std::shared_ptr<PackedMesh> taken = std::move(packedForm);
    packedForm.reset();
    return taken && packedVersion == version ? taken : nullptr;
}

void Mesh::RecalculateQuadNormals() {
    std::vector<glm::vec3> out;
    if (!QuadNormalsOf(vertices, indices, out)) {
        // This sets the normals and bumps the version itself, hence the early return.
        RecalculateNormals();
        return;
    }
    normals = std::move(out);
    normalsOnRead = false;
    Touch();
}

} // namespace engine
