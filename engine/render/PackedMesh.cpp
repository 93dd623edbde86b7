#include "engine/render/PackedMesh.h"

#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

/// Vertices a run of 16-bit indices reaches.
constexpr std::size_t RunVertices = std::size_t(1) << 16;
/// The code of a missing normal.
constexpr int NoNormal = 6;

/// The byte k with k / 255 == c exactly, when there is one.
bool ByteOf(float c, std::uint8_t& out) {
    if (!(c >= 0.0f && c <= 1.0f)) return false;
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
    return indices.size() % 3 == 0;
}

} // namespace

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
    source.quadNormals = mesh.NormalsOnRead() && Mesh::SeparateQuads(source.positions.size(), source.indices);
    if (!source.quadNormals) source.normals = mesh.Normals();
    return Pack(source, out);
}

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
    if (source.quadNormals && !Mesh::SeparateQuads(n, source.indices)) return false;
    auto colorOf = [&](std::size_t i) -> const glm::vec4& { return perQuad ? quadColors[i / 4] : colors[i]; };

    glm::vec3 lo = positions.front();
    if (source.low) {
        lo = *source.low;
    } else {
        for (const glm::vec3& p : positions)
            lo = glm::vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    }
    out.offset = lo;
    const bool colored = perQuad || !colors.empty();
    out.alphaScale = colored && colorOf(0).a == 255.0f ? 255.0f : 1.0f;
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
        if (normal < 0) return false;
        int u = 0, w = 0;
        if (cornerUVs) {
            u = (i & 2) ? 1 : 0; // (0, 0), (0, 1), (1, 0), (1, 1)
            w = i & 1;
        } else if (!uvs.empty() && (!CornerBit(uvs[i].x, u) || !CornerBit(uvs[i].y, w))) {
            return false;
        }
        v.code = static_cast<std::uint16_t>(normal | u << 3 | w << 4);
        if (!colored) {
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

std::size_t PackedMesh::GpuBytes(const Mesh& mesh) {
    if (const PackedMesh* ready = mesh.PackedForm())
        return ready->vertices.size() * sizeof(Vertex) + ready->indices.size() * sizeof(std::uint16_t);
    PackedMesh packed;
    if (Pack(mesh, packed))
        return packed.vertices.size() * sizeof(Vertex) + packed.indices.size() * sizeof(std::uint16_t);
    const std::size_t indexBytes = mesh.GetIndexFormat() == IndexFormat::UInt16 ? 2 : 4;
    return mesh.Vertices().size() * FullVertexBytes + mesh.Indices().size() * indexBytes;
}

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
