/*
 * Packs a mesh into 16-bit position steps from a common low corner, a small code for normal and
 * corner UV, four colour bytes, and 16-bit indices grouped in runs. Packing is exact or refused: a
 * value that would not come back equal makes Pack return false, and GpuBytes then counts the full
 * layout. Separate quads with quad colours, corner UVs and normals made on read go quad by quad,
 * where PrepareQuadParts must size the arrays and set offset and alpha scale before PackQuadPart
 * fills each part. Other meshes go through the vertex loop in Pack and then PackIndices.
 */
#include "engine/render/PackedMesh.h"

#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

/// Vertices a run of 16-bit indices reaches.
constexpr std::size_t RunVertices = std::size_t(1) << 16;
/// The code of a missing normal.
constexpr int NoNormal = 6;

/// The byte k with k / 255 == c exactly, when there is one.
bool ByteOf(float c, std::uint8_t& out) {
    // Written as a negated range test so that NaN is refused too.
    if (!(c >= 0.0f && c <= 1.0f)) return false;
    // Rounds to the nearest byte, then checks that it divides back to the same float: 0.2 gives
    // 51, while 0.5 gives 128, which is 0.50196, and is refused.
    const long k = std::lround(c * 255.0f);
    if (static_cast<float>(k) / 255.0f != c) return false;
    out = static_cast<std::uint8_t>(k);
    return true;
}

/// `value` as a whole step count from `origin` (0..65535), when origin + steps gives it back exactly.
bool StepsOf(float value, float origin, std::uint16_t& out) {
    const float steps = value - origin;
    if (!(steps >= 0.0f && steps <= 65535.0f)) return false;
    const auto whole = static_cast<std::uint16_t>(steps);
    // The first test refuses fractions: 3.5 from -2 is 5.5 steps, cut to 5. The second catches a
    // subtraction that was itself rounded.
    if (static_cast<float>(whole) != steps || origin + steps != value) return false;
    out = whole;
    return true;
}

/// Bit 0 for 0, bit 1 for 1, nothing else.
bool CornerBit(float c, int& out) {
    if (c == 0.0f) return out = 0, true;
    if (c == 1.0f) return out = 1, true;
    return false;
}

// Splits the triangles into runs, one per block of 65536 vertices, and stores each index relative
// to its block. Triangle 65540, 65541, 65542 lies in block 1 and becomes 4, 5, 6 in a run starting
// at vertex 65536. A triangle that reaches into two blocks cannot be stored and fails the whole
// mesh.
bool PackIndices(std::span<const std::uint32_t> indices, PackedMesh& out) {
    out.indices.resize(indices.size());
    out.runs.clear();
    std::size_t window = 0;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::size_t w = indices[t] / RunVertices;
        if (indices[t + 1] / RunVertices != w || indices[t + 2] / RunVertices != w) return false;
        if (out.runs.empty() || w != window) {
            if (!out.runs.empty() && w < window) return false; // runs go up through the vertices
            window = w;
            out.runs.push_back({w * RunVertices, t, 0});
        }
        out.runs.back().indexCount += 3;
        for (int k = 0; k < 3; ++k)
            out.indices[t + k] = static_cast<std::uint16_t>(indices[t + k] - w * RunVertices);
    }
    // One or two leftover indices are skipped by the loop, so they are refused here.
    return indices.size() % 3 == 0;
}

/// The RGBA bytes of a quad colour (see Pack); false when it has none.
bool ColorBytes(const glm::vec4& c, float alphaScale, std::uint8_t* out) {
    if (!ByteOf(c.r, out[0]) || !ByteOf(c.g, out[1]) || !ByteOf(c.b, out[2])) return false;
    // The scale holds for the whole mesh, so with 255 every colour must have an alpha of exactly
    // 255; a mix is refused.
    if (alphaScale == 255.0f) {
        out[3] = 255; // 1.0 as the GPU reads it, times the scale: the 255.0 the mesh holds
        return c.a == 255.0f;
    }
    return ByteOf(c.a, out[3]);
}

/// What StepsOf checks, without a branch: `bad` gets 1 unless `value` is a whole step from `origin`.
inline std::uint16_t Steps(float value, float origin, unsigned& bad) {
    const float steps = value - origin;
    const bool inRange = steps >= 0.0f && steps <= 65535.0f;
    // Zero stands in for an out-of-range value because converting such a float to 16 bits is
    // undefined. `bad` keeps the failure, so the caller tests once for all its values.
    const auto whole = static_cast<std::uint16_t>(inRange ? steps : 0.0f);
    bad |=
        unsigned(!inRange) | unsigned(static_cast<float>(whole) != steps) | unsigned(origin + steps != value);
    return whole;
}

/// The steps of the four corners `p` (twelve floats in a row) from `lo`, as StepsOf makes them;
/// false when one is not a whole step.
inline bool QuadSteps(const glm::vec3* p, const glm::vec3& lo, std::uint16_t* out) {
#if defined(__SSE2__)
    const float* f = &p->x;
    // Twelve floats fill three registers, so the origin's components rotate along with them: x y z
    // x, then y z x y, then z x y z.
    const __m128 la = _mm_setr_ps(lo.x, lo.y, lo.z, lo.x), lb = _mm_setr_ps(lo.y, lo.z, lo.x, lo.y),
                 lc = _mm_setr_ps(lo.z, lo.x, lo.y, lo.z);
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(65535.0f);
    alignas(16) std::int32_t whole[12];
    int good = 0xFFF;
    const __m128 values[3] = {_mm_loadu_ps(f), _mm_loadu_ps(f + 4), _mm_loadu_ps(f + 8)};
    const __m128 origins[3] = {la, lb, lc};
    for (int k = 0; k < 3; ++k) {
        const __m128 steps = _mm_sub_ps(values[k], origins[k]);
        const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(steps, zero), _mm_cmple_ps(steps, top));
        // Masking turns out-of-range and NaN lanes into zero before the conversion; `inRange`
        // still marks them as failed below.
        const __m128i w = _mm_cvttps_epi32(_mm_and_ps(steps, inRange));
        const __m128 exact = _mm_and_ps(_mm_cmpeq_ps(_mm_cvtepi32_ps(w), steps),
                                        _mm_cmpeq_ps(_mm_add_ps(origins[k], steps), values[k]));
        // Each register owns four bits of `good`. If lane 2 of the second register fails, bit 6 is
        // cleared, which is the x of corner 2.
        good &= ~(0xF << 4 * k) | (_mm_movemask_ps(_mm_and_ps(inRange, exact)) << 4 * k);
        _mm_store_si128(reinterpret_cast<__m128i*>(whole + 4 * k), w);
    }
    for (int k = 0; k < 12; ++k) out[k] = static_cast<std::uint16_t>(whole[k]);
    return good == 0xFFF;
#else
    unsigned bad = 0;
    for (int k = 0; k < 4; ++k) {
        out[3 * k] = Steps(p[k].x, lo.x, bad);
        out[3 * k + 1] = Steps(p[k].y, lo.y, bad);
        out[3 * k + 2] = Steps(p[k].z, lo.z, bad);
    }
    return bad == 0;
#endif
}

/// The bytes of the colours met lately, so that a mesh of a few colours in any order works each out
/// once. A slot is chosen by the colour's bits.
class ColorByteCache {
public:
    /// The bytes of `c` into `out`; false when it has none (see Pack).
    bool Find(const glm::vec4& c, float alphaScale, std::uint8_t* out) {
        // Keys compare by bits, so 0.0 and -0.0 take separate entries. The alpha scale is not part
        // of the key: one cache must serve one scale only.
        std::uint32_t bits[4];
        std::memcpy(bits, &c, sizeof(bits));
        const std::uint32_t hash =
            (bits[0] * 0x9E3779B1u) ^ (bits[1] * 0x85EBCA77u) ^ (bits[2] * 0xC2B2AE3Du) ^ bits[3];
        Slot& slot = slots[(hash ^ hash >> 16) % Slots];
        // Colours that share a slot replace each other. That costs a new conversion but cannot
        // return wrong bytes, since the full bits are compared.
        if (!slot.used || std::memcmp(slot.bits, bits, sizeof(bits)) != 0) {
            if (!ColorBytes(c, alphaScale, slot.bytes)) {
                // The failed conversion may have overwritten some of the slot's bytes, so its old
                // key must no longer match.
                slot.used = false;
                return false;
            }
            std::memcpy(slot.bits, bits, sizeof(bits));
            slot.used = true;
        }
        std::memcpy(out, slot.bytes, 4);
        return true;
    }

private:
    static constexpr std::uint32_t Slots = 64;
    struct Slot {
        std::uint32_t bits[4];
        std::uint8_t bytes[4];
        bool used = false;
    };
    Slot slots[Slots];
};

/// Quads of one run: a quad never straddles two runs.
constexpr std::size_t QuadsPerRun = RunVertices / 4;

/// Whether the source is in the form the quad-by-quad pass packs.
bool QuadSource(const PackedMesh::Source& source) {
    // Requires six indices and one colour for each four vertices, and a known low corner, because
    // every part must measure from the same origin.
    return !source.quadColors.empty() && source.cornerUVs && source.quadNormals && source.low &&
           source.positions.size() % 4 == 0 && source.indices.size() == 6 * (source.positions.size() / 4) &&
           source.quadColors.size() == source.positions.size() / 4;
}

} // namespace

// Returns the number of parts, one per run of 16384 quads, or 0 when the source is not in quad
// form. 40000 quads give 3 parts; the last starts at vertex 131072 and index 196608 and holds 7232
// quads, or 43392 indices.
std::size_t PackedMesh::PrepareQuadParts(const Source& source, PackedMesh& out) {
    if (source.positions.empty() || !QuadSource(source)) return 0;
    const std::size_t quads = source.positions.size() / 4;
    out.offset = *source.low;
    // Decided by the first quad alone; PackQuadPart refuses any later colour that does not fit the
    // choice.
    out.alphaScale = source.quadColors.front().a == 255.0f ? 255.0f : 1.0f;
    out.vertices.resize(4 * quads);
    out.indices.resize(6 * quads);
    out.runs.clear();
    for (std::size_t q = 0; q < quads; q += QuadsPerRun)
        out.runs.push_back({4 * q, 6 * q, 6 * std::min(QuadsPerRun, quads - q)});
    return out.runs.size();
}

// Needs PrepareQuadParts to have run on the same source and `out`. It writes only its own range of
// vertices and indices and just reads the offset and scale, so parts may be packed in any order.
// One false means the whole mesh cannot be packed, and `out` is left partly filled.
bool PackedMesh::PackQuadPart(const Source& source, std::size_t part, PackedMesh& out) {
    const std::size_t quads = source.positions.size() / 4;
    const std::size_t begin = part * QuadsPerRun, end = std::min(quads, begin + QuadsPerRun);
    const glm::vec3 lo = out.offset;
    // No packable normal or colour equals these start values, so the first real one is worked out.
    glm::vec3 lastNormal(2.0f);
    int lastCode = -1;
    glm::vec4 lastColor(-1.0f);
    std::uint8_t bytes[4] = {};
    ColorByteCache colorBytes;
    const glm::vec3* positions = source.positions.data();
    const std::uint32_t* indices = source.indices.data();
    Vertex* vertex = out.vertices.data();
    std::uint16_t* packedIndex = out.indices.data();
    for (std::size_t q = begin; q < end; ++q) {
        const glm::vec3* p = positions + 4 * q;
        const std::uint32_t* t = indices + 6 * q;
        const std::uint32_t base = static_cast<std::uint32_t>(4 * q);
        // The unsigned subtraction wraps for an index below the quad. For quad 5, base 20, indices
        // 20 to 23 give 0 to 3 while 19 gives a huge number, so the single test below catches both
        // sides.
        const std::uint32_t r[6] = {t[0] - base, t[1] - base, t[2] - base,
                                    t[3] - base, t[4] - base, t[5] - base};
        if ((r[0] | r[1] | r[2] | r[3] | r[4] | r[5]) > 3u) return false; // not separate quads
        // Restarts at 0 with every run: quad 16384 has base 65536. The largest value is 65532, so
        // adding 3 still fits 16 bits.
        const std::uint16_t runBase = static_cast<std::uint16_t>(base % RunVertices);
        for (int k = 0; k < 6; ++k) packedIndex[6 * q + k] = static_cast<std::uint16_t>(runBase + r[k]);

        glm::vec3 normals[4];
        Mesh::SeparateQuadNormals(p, r, normals);
        const glm::vec4& c = source.quadColors[q];
        if (c != lastColor) {
            if (!colorBytes.Find(c, out.alphaScale, bytes)) return false;
            lastColor = c;
        }
        std::uint16_t steps[12];
        if (!QuadSteps(p, lo, steps)) return false;
        for (int k = 0; k < 4; ++k) {
            if (normals[k] != lastNormal) {
                lastNormal = normals[k];
                lastCode = NormalCode(lastNormal);
                if (lastCode < 0) return false;
            }
            Vertex& v = vertex[4 * q + k];
            v.x = steps[3 * k];
            v.y = steps[3 * k + 1];
            v.z = steps[3 * k + 2];
            // Corner UVs (0, 0), (0, 1), (1, 0), (1, 1).
            v.code = static_cast<std::uint16_t>(lastCode | (k >> 1) << 3 | (k & 1) << 4);
            std::memcpy(v.rgba, bytes, 4);
        }
    }
    return true;
}

namespace {} // namespace

// Two codes per axis, positive first: +x is 0, -x is 1, up to -z as 5. A zero vector gets the code
// for no normal, and anything not exactly along an axis with length 1 gets -1. NaN counts as
// non-zero, matches neither 1 nor -1, and ends at -1 as well.
int PackedMesh::NormalCode(const glm::vec3& n) {
    const int nonZero = (n.x != 0.0f) + (n.y != 0.0f) + (n.z != 0.0f);
    if (nonZero == 0) return NoNormal;
    if (nonZero != 1) return -1;
    for (int axis = 0; axis < 3; ++axis) {
        if (n[axis] == 1.0f) return 2 * axis;
        if (n[axis] == -1.0f) return 2 * axis + 1;
    }
    return -1;
}

// The inverse of NormalCode: code 3 is axis 1 and odd, so (0, -1, 0). Codes outside 0 to 5 give
// the zero vector.
glm::vec3 PackedMesh::NormalOf(int code) {
    glm::vec3 n(0.0f);
    if (code >= 0 && code < NoNormal) n[code / 2] = code % 2 ? -1.0f : 1.0f;
    return n;
}

bool PackedMesh::Pack(const Mesh& mesh, PackedMesh& out) {
    if (const PackedMesh* ready = mesh.PackedForm()) {
        out.offset = ready->offset;
        out.alphaScale = ready->alphaScale;
        out.vertices.assign(ready->vertices.begin(), ready->vertices.end());
        out.indices.assign(ready->indices.begin(), ready->indices.end());
        out.runs = ready->runs;
        return true;
    }
    // Quad colours, corner UVs and normals still to be made are read as they are kept, without
    // spelling them out per vertex.
    Source source;
    source.positions = mesh.Vertices();
    source.indices = mesh.Indices();
    source.quadColors = mesh.QuadColors();
    if (source.quadColors.empty()) source.colors = mesh.Colors();
    source.cornerUVs = mesh.HasQuadCornerUVs();
    if (!source.cornerUVs) source.uvs = mesh.UVs();
    // The short form is used only when the triangles are separate quads, since normals are then
    // worked out from six indices per four vertices. Otherwise the mesh is asked for its normals.
    source.quadNormals = mesh.NormalsOnRead() && Mesh::SeparateQuads(source.positions.size(), source.indices);
    if (!source.quadNormals) source.normals = mesh.Normals();
    return Pack(source, out);
}

// `out` may be used only after true, as a refusal can come midway through writing. Colours, UVs
// and normals may each be absent, but one that is present must match the vertex count.
bool PackedMesh::Pack(const Source& source, PackedMesh& out) {
    const auto& positions = source.positions;
    const auto& normals = source.normals;
    const auto& quadColors = source.quadColors;
    const bool perQuad = !quadColors.empty();
    const auto& colors = source.colors;
    const bool cornerUVs = source.cornerUVs;
    const auto& uvs = source.uvs;
    const std::size_t n = positions.size();
    if (n == 0) return false;
    if (perQuad && quadColors.size() * 4 != n) return false;
    if (!perQuad && !colors.empty() && colors.size() != n) return false;
    if (!cornerUVs && !uvs.empty() && uvs.size() != n) return false;
    if (!source.quadNormals && !normals.empty() && normals.size() != n) return false;
    auto colorOf = [&](std::size_t i) -> const glm::vec4& { return perQuad ? quadColors[i / 4] : colors[i]; };

    glm::vec3 lo = positions.front();
    // A given corner saves the scan. If some vertex lies below it, the step is negative and the
    // mesh is refused.
    if (source.low) {
        lo = *source.low;
    } else {
        for (const glm::vec3& p : positions)
            lo = glm::vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    }
    out.offset = lo;
    const bool colored = perQuad || !colors.empty();
    out.alphaScale = colored && colorOf(0).a == 255.0f ? 255.0f : 1.0f;
    if (perQuad && cornerUVs && source.quadNormals) {
        Source withLow = source;
        withLow.low = lo;
        const std::size_t parts = PrepareQuadParts(withLow, out);
        // Reached when the index count is not six per quad.
        if (parts == 0) return false;
        for (std::size_t k = 0; k < parts; ++k)
            if (!PackQuadPart(withLow, k, out)) return false;
        return true;
    }
    // Quad normals combined with vertex colours or plain UVs end up here. The loop reads six
    // indices per four vertices, so the layout has to be checked first.
    if (source.quadNormals && !Mesh::SeparateQuads(n, source.indices)) return false;
    out.vertices.resize(n);
    // A voxel quad's four vertices share normal and colour: each is checked once per change.
    glm::vec3 lastNormal(2.0f);
    int lastCode = -1;
    glm::vec4 lastColor(-1.0f);
    std::uint8_t lastBytes[4] = {};
    glm::vec3 quadNormals[4];
    const bool hasNormals = source.quadNormals || !normals.empty();
    for (std::size_t i = 0; i < n; ++i) {
        Vertex& v = out.vertices[i];
        if (!StepsOf(positions[i].x, lo.x, v.x) || !StepsOf(positions[i].y, lo.y, v.y) ||
            !StepsOf(positions[i].z, lo.z, v.z))
            return false;
        int normal = NoNormal;
        if (hasNormals) {
            // The four normals are made at a quad's first corner and reused for the next three.
            if (source.quadNormals && (i & 3) == 0) {
                const std::uint32_t* t = source.indices.data() + 6 * (i / 4);
                const std::uint32_t base = static_cast<std::uint32_t>(i);
                const std::uint32_t r[6] = {t[0] - base, t[1] - base, t[2] - base,
                                            t[3] - base, t[4] - base, t[5] - base};
                Mesh::SeparateQuadNormals(positions.data() + i, r, quadNormals);
            }
            const glm::vec3& at = source.quadNormals ? quadNormals[i & 3] : normals[i];
            if (at != lastNormal) {
                lastNormal = at;
                lastCode = NormalCode(lastNormal);
            }
            normal = lastCode;
        }
        // Checked for every vertex because `lastCode` stays -1 while an unpackable normal repeats.
        if (normal < 0) return false;
        int u = 0, w = 0;
        if (cornerUVs) {
            u = (i & 2) ? 1 : 0; // (0, 0), (0, 1), (1, 0), (1, 1)
            w = i & 1;
        } else if (!uvs.empty() && (!CornerBit(uvs[i].x, u) || !CornerBit(uvs[i].y, w))) {
            return false;
        }
        // The normal code of 0 to 6 fits bits 0 to 2, u is bit 3 and v is bit 4. Normal -y, code
        // 3, at corner (1, 0) gives 3 + 8 = 11; at (1, 1) it gives 27.
        v.code = static_cast<std::uint16_t>(normal | u << 3 | w << 4);
        if (!colored) {
            // No colours means opaque white: the alpha scale is 1 in this case, so 255 reads as
            // 1.0.
            v.rgba[0] = v.rgba[1] = v.rgba[2] = v.rgba[3] = 255;
            continue;
        }
        const glm::vec4& c = colorOf(i);
        if (c != lastColor) {
            if (!ByteOf(c.r, lastBytes[0]) || !ByteOf(c.g, lastBytes[1]) || !ByteOf(c.b, lastBytes[2]))
                return false;
            if (out.alphaScale == 255.0f) {
                if (c.a != 255.0f) return false;
                lastBytes[3] = 255; // 1.0 as the GPU reads it, times the scale: the 255.0 the mesh holds
            } else if (!ByteOf(c.a, lastBytes[3])) {
                return false;
            }
            lastColor = c;
        }
        std::memcpy(v.rgba, lastBytes, 4);
    }
    return PackIndices(source.indices, out);
}

// Without a ready packed form this packs the whole mesh into a temporary just to measure it, so it
// costs as much as a real pack. The run table is not counted.
std::size_t PackedMesh::GpuBytes(const Mesh& mesh) {
    if (const PackedMesh* ready = mesh.PackedForm())
        return ready->vertices.size() * sizeof(Vertex) + ready->indices.size() * sizeof(std::uint16_t);
    PackedMesh packed;
    if (Pack(mesh, packed))
        return packed.vertices.size() * sizeof(Vertex) + packed.indices.size() * sizeof(std::uint16_t);
    const std::size_t indexBytes = mesh.GetIndexFormat() == IndexFormat::UInt16 ? 2 : 4;
    return mesh.Vertices().size() * FullVertexBytes + mesh.Indices().size() * indexBytes;
}

// Adds up capacities, so spare room counts as well. Corner UVs and normals made on read count as
// zero, and their arrays are not asked for.
std::size_t PackedMesh::CpuBytes(const Mesh& mesh) {
    return mesh.Vertices().capacity() * sizeof(glm::vec3) +
           mesh.Indices().capacity() * sizeof(std::uint32_t) +
           (mesh.QuadColors().empty() ? mesh.Colors().capacity() : mesh.QuadColors().capacity()) *
               sizeof(glm::vec4) +
           (mesh.HasQuadCornerUVs() ? 0 : mesh.UVs().capacity()) * sizeof(glm::vec2) +
           (mesh.NormalsOnRead() ? 0 : mesh.Normals().capacity()) * sizeof(glm::vec3) +
           (mesh.PackedForm() ? mesh.PackedForm()->vertices.capacity() * sizeof(Vertex) +
                                    mesh.PackedForm()->indices.capacity() * sizeof(std::uint16_t)
                              : 0);
}

} // namespace engine
