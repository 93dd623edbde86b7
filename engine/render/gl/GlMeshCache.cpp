#include "engine/render/gl/GlMeshCache.h"

#include "engine/render/Mesh.h"

#include "engine/render/gl/GlApi.h"

namespace engine::detail {

static_assert(GpuMesh{}.indexType == GL_UNSIGNED_SHORT);

GpuMesh* GlMeshCache::Upload(const Mesh& mesh, long frameNumber, RenderStats& stats) {
    GpuMesh& g = meshes[mesh.GetInstanceID()];
    g.lastUsed = frameNumber;
    if (g.version == mesh.Version()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    // Interleave position, normal, colour, uv; absent arrays read as zero normals (the shader then
    // uses the face normal), white and (0, 0).
    const auto& pos = mesh.Vertices();
    const auto& nrm = mesh.Normals();
    const auto& col = mesh.Colors();
    const auto& uv = mesh.UVs();
    staging.resize(pos.size() * 12);
    for (std::size_t i = 0; i < pos.size(); ++i) {
        float* v = &staging[i * 12];
        glm::vec3 n = nrm.empty() ? glm::vec3(0.0f) : nrm[i];
        glm::vec4 c = col.empty() ? glm::vec4(1.0f) : col[i];
        glm::vec2 t = uv.empty() ? glm::vec2(0.0f) : uv[i];
        v[0] = pos[i].x, v[1] = pos[i].y, v[2] = pos[i].z;
        v[3] = n.x, v[4] = n.y, v[5] = n.z;
        v[6] = c.r, v[7] = c.g, v[8] = c.b, v[9] = c.a;
        v[10] = t.x, v[11] = t.y;
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data(),
                 GL_STATIC_DRAW);
    const auto& idx = mesh.Indices();
    if (mesh.GetIndexFormat() == IndexFormat::UInt16) {
        std::vector<std::uint16_t> narrow(idx.begin(), idx.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * 2), narrow.data(),
                     GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                     GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_INT;
    }
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.version = mesh.Version();
    ++stats.meshUploads;
    return &g;
}

void GlMeshCache::Prune(long frameNumber, long keep) {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (frameNumber - it->second.lastUsed > keep) {
            glDeleteVertexArrays(1, &it->second.vao);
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
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
}

} // namespace engine::detail
