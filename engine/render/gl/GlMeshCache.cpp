/*
 * Copies meshes into GL buffers and draws them from there. Upload finds the entry and returns at
 * once when the version matches; otherwise it refills the buffers by the packed or the full route,
 * both of which leave a list of runs with a vertex array each. Draw needs only that entry and a
 * program. Upload also stamps the entry with the frame number and Prune deletes by that stamp, so
 * a mesh in use has to pass through Upload again to stay.
 */
#include "engine/render/gl/GlMeshCache.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshArrayPool.h"

#include "engine/render/gl/GlApi.h"

namespace engine::detail {

static_assert(UnsignedShortIndices == GL_UNSIGNED_SHORT);

namespace {
// With a buffer bound, GL reads the pointer argument as a byte offset into that buffer, not as an
// address.
const void* ByteOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}
} // namespace

// Deletes only the vertex arrays and keeps the vertex and index buffers, which Upload refills.
// g.vao copies the first run's name, so it is cleared along with the runs.
void GlMeshCache::DeleteRuns(GpuMesh& g) {
    for (const GpuMesh::Run& run : g.runs) glDeleteVertexArrays(1, &run.vao);
    g.runs.clear();
    g.vao = 0;
}

GpuMesh* GlMeshCache::Upload(const Mesh& mesh, long frameNumber, RenderStats& stats) {
    // Creates an empty entry on first sight. References into an unordered_map survive later
    // insertions, so the returned pointer holds until Prune erases the entry.
    GpuMesh& g = meshes[mesh.GetInstanceID()];
    g.lastUsed = frameNumber;
    if (g.version == mesh.Version()) return &g;
    if (!g.vbo) {
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    DeleteRuns(g); // a changed mesh may have another layout or run count
    if (std::shared_ptr<PackedMesh> ready = mesh.TakePackedForm()) {
        // Packed by the build, off the main thread: only the bytes are copied here.
        UploadPacked(g, *ready);
        // A count of 1 means nobody else shares the packed form, so its arrays may be moved out
        // for reuse; another holder would find them emptied.
        if (ready.use_count() == 1) MeshArrayPool::GivePacked(std::move(*ready));
    } else if (PackedMesh::Pack(mesh, packing)) {
        UploadPacked(g, packing);
    } else {
        UploadFull(g, mesh);
    }
    g.vao = g.runs.empty() ? 0 : g.runs.front().vao;
    g.version = mesh.Version();
    ++stats.meshUploads;
    return &g;
}

void GlMeshCache::UploadPacked(GpuMesh& g, const PackedMesh& packed) {
    g.packed = true;
    g.offset = packed.offset;
    g.alphaScale = packed.alphaScale;
    g.indexType = GL_UNSIGNED_SHORT;
    g.indexCount = static_cast<GlCount>(packed.indices.size());
    const std::size_t vertexBytes = packed.vertices.size() * sizeof(PackedMesh::Vertex);
    const std::size_t indexBytes = packed.indices.size() * sizeof(std::uint16_t);
    g.bytes = vertexBytes + indexBytes;
    // The index buffer binding belongs to the bound vertex array, so unbinding first keeps the
    // binds below from altering one left over from earlier.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), packed.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), packed.indices.data(),
                 GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(PackedMesh::Vertex);
    for (const PackedMesh::Run& run : packed.runs) {
        // Each run's vertex arrays start at its first vertex, so its 16-bit indices reach all of it
        // (GLES 3.0 has no base-vertex draw).
        GpuMesh::Run r;
        r.indexCount = static_cast<GlCount>(run.indexCount);
        r.indexByteOffset = run.firstIndex * sizeof(std::uint16_t);
        glGenVertexArrays(1, &r.vao);
        glBindVertexArray(r.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        // A run starting at vertex 65536 has its base at 65536 * 12 = 786432 bytes, and index 0 of
        // that run then means that vertex.
        const std::size_t base = run.firstVertex * stride;
        glEnableVertexAttribArray(0);
        // Not normalised, so the shader receives the stored 0 to 65535 as plain floats; the colour
        // bytes below are normalised, 255 becoming 1.0.
        glVertexAttribPointer(0, 3, GL_UNSIGNED_SHORT, GL_FALSE, stride,
                              ByteOffset(base + offsetof(PackedMesh::Vertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 1, GL_UNSIGNED_SHORT, GL_FALSE, stride,
                              ByteOffset(base + offsetof(PackedMesh::Vertex, code)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              ByteOffset(base + offsetof(PackedMesh::Vertex, rgba)));
        glDisableVertexAttribArray(3); // the UV is in the code
        g.runs.push_back(r);
    }
    glBindVertexArray(0);
}

void GlMeshCache::UploadFull(GpuMesh& g, const Mesh& mesh) {
    g.packed = false;
    g.offset = glm::vec3(0.0f);
    g.alphaScale = 1.0f;
    GpuMesh::Run r;
    glGenVertexArrays(1, &r.vao);
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    // Twelve floats, 48 bytes a vertex: position at byte 0, normal at 12, colour at 24, uv at 40.
    // The pointers may be set before the data is sent, because they refer to the buffer and not to
    // its contents.
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, ByteOffset(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, ByteOffset(10 * sizeof(float)));
    // Interleave position, normal, colour, uv; absent arrays read as zero normals (the shader then
    // uses the face normal), white and (0, 0).
    const auto& pos = mesh.Vertices();
    const auto& nrm = mesh.Normals();
    // Read as the mesh keeps them: spelling quad colours and corner UVs out would keep a copy.
    const auto& quadColors = mesh.QuadColors();
    const std::vector<glm::vec4>& col = quadColors.empty() ? mesh.Colors() : quadColors;
    // Quad colours hold one entry per four vertices, so vertices 0 to 3 read entry 0 and vertices
    // 4 to 7 entry 1.
    const std::size_t colorStep = quadColors.empty() ? 1 : 4;
    const bool cornerUVs = mesh.HasQuadCornerUVs();
    static const std::vector<glm::vec2> noUVs;
    const std::vector<glm::vec2>& uv = cornerUVs ? noUVs : mesh.UVs();
    staging.resize(pos.size() * 12);
    for (std::size_t i = 0; i < pos.size(); ++i) {
        float* v = &staging[i * 12];
        glm::vec3 n = nrm.empty() ? glm::vec3(0.0f) : nrm[i];
        glm::vec4 c = col.empty() ? glm::vec4(1.0f) : col[i / colorStep];
        // Corner UVs follow from the vertex number alone: bit 1 gives u and bit 0 gives v, so a
        // quad's four vertices get (0, 0), (0, 1), (1, 0) and (1, 1).
        glm::vec2 t = cornerUVs ? glm::vec2((i & 2) ? 1.0f : 0.0f, static_cast<float>(i & 1))
                                : (uv.empty() ? glm::vec2(0.0f) : uv[i]);
        v[0] = pos[i].x, v[1] = pos[i].y, v[2] = pos[i].z;
        v[3] = n.x, v[4] = n.y, v[5] = n.z;
        v[6] = c.r, v[7] = c.g, v[8] = c.b, v[9] = c.a;
        v[10] = t.x, v[11] = t.y;
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data(),
                 GL_STATIC_DRAW);
    const auto& idx = mesh.Indices();
    std::size_t indexBytes = 0;
    if (mesh.GetIndexFormat() == IndexFormat::UInt16) {
        // Narrowing to 16 bits halves the index buffer and loses nothing as long as no index
        // exceeds 65535.
        narrowIndices.assign(idx.begin(), idx.end());
        indexBytes = narrowIndices.size() * 2;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), narrowIndices.data(),
                     GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_SHORT;
    } else {
        indexBytes = idx.size() * 4;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), idx.data(),
                     GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_INT;
    }
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.bytes = staging.size() * sizeof(float) + indexBytes;
    r.indexCount = g.indexCount;
    g.runs.push_back(r);
    glBindVertexArray(0);
}

// Uniform values stay with a program between draws, so the program remembers the layout last sent
// and only differences go out. Code that sets these uniforms elsewhere must keep the layout fields
// in step. The last run's vertex array stays bound on return.
void GlMeshCache::Draw(const GpuMesh& mesh, const GlProgram& program) {
    const bool fresh = !program.layoutSet;
    if (fresh || program.layoutOffset[0] != mesh.offset.x || program.layoutOffset[1] != mesh.offset.y ||
        program.layoutOffset[2] != mesh.offset.z) {
        if (program.posOffset >= 0)
            glUniform3f(program.posOffset, mesh.offset.x, mesh.offset.y, mesh.offset.z);
        program.layoutOffset[0] = mesh.offset.x;
        program.layoutOffset[1] = mesh.offset.y;
        program.layoutOffset[2] = mesh.offset.z;
    }
    if (fresh || program.layoutPacked != mesh.packed) {
        if (program.packedVertex >= 0) glUniform1i(program.packedVertex, mesh.packed ? 1 : 0);
        program.layoutPacked = mesh.packed;
    }
    if (fresh || program.layoutAlphaScale != mesh.alphaScale) {
        if (program.alphaScale >= 0) glUniform1f(program.alphaScale, mesh.alphaScale);
        program.layoutAlphaScale = mesh.alphaScale;
    }
    program.layoutSet = true;
    for (const GpuMesh::Run& run : mesh.runs) {
        glBindVertexArray(run.vao);
        glDrawElements(GL_TRIANGLES, run.indexCount, mesh.indexType, ByteOffset(run.indexByteOffset));
    }
}

void GlMeshCache::Prune(long frameNumber, long keep) {
    for (auto it = meshes.begin(); it != meshes.end();) {
        // With keep at 60, a copy last used in frame 100 survives frame 160 and goes in frame 161.
        if (frameNumber - it->second.lastUsed > keep) {
            DeleteRuns(it->second);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void GlMeshCache::Release() {
    for (auto& [id, m] : meshes) {
        DeleteRuns(m);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
}

} // namespace engine::detail
