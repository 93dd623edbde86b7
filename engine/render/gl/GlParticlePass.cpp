/*
 * Draws particle systems with instancing: one shape, repeated per particle with its own position,
 * size and colour. CreateGeometry must run first; it builds a quad and a cube in the same vertex
 * format and ties both vertex arrays to one shared instance buffer. Draw walks the world's enabled
 * components, packs a system's particles into that buffer and draws them before moving on, so the
 * buffer holds one system at a time. Systems and particles go out in the order stored, without
 * depth sorting.
 */
#include "engine/render/gl/GlParticlePass.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"

#include "engine/render/gl/GlApi.h"
#include <glm/gtc/type_ptr.hpp>

#include <array>

namespace engine::detail {

void GlParticlePass::CreateGeometry() {
    // Eight floats a corner: position, normal, uv. v is 1 at the bottom edge because texture rows
    // are stored from the top.
    const float quad[] = {-0.5f, -0.5f, 0, 0, 0, 1, 0, 1, 0.5f,  -0.5f, 0, 0, 0, 1, 1, 1,
                          0.5f,  0.5f,  0, 0, 0, 1, 1, 0, -0.5f, 0.5f,  0, 0, 0, 1, 0, 0};
    const unsigned char quadOrder[] = {0, 1, 2, 0, 2, 3};
    std::vector<float> quadVerts;
    for (unsigned char i : quadOrder) quadVerts.insert(quadVerts.end(), quad + i * 8, quad + i * 8 + 8);
    std::vector<float> cubeVerts;
    // Each row is a face normal n and two edge directions u and v with u cross v = n, so the faces
    // wind the same way seen from outside.
    const std::array<std::array<float, 9>, 6> faces{{{1, 0, 0, 0, 0, -1, 0, 1, 0},
                                                     {-1, 0, 0, 0, 0, 1, 0, 1, 0},
                                                     {0, 1, 0, 1, 0, 0, 0, 0, -1},
                                                     {0, -1, 0, 1, 0, 0, 0, 0, 1},
                                                     {0, 0, 1, 1, 0, 0, 0, 1, 0},
                                                     {0, 0, -1, -1, 0, 0, 0, 1, 0}}};
    for (const auto& f : faces) {
        Vector3 n(f[0], f[1], f[2]), u(f[3], f[4], f[5]), v(f[6], f[7], f[8]);
        const std::array<Vector2, 6> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}};
        for (Vector2 c : corners) {
            // For the +x face, corner (1, -1) gives 0.5 * (1, -1, -1) = (0.5, -0.5, -0.5) and uv
            // (1, 0).
            Vector3 p = 0.5f * (n + c.x * u + c.y * v);
            cubeVerts.insert(cubeVerts.end(),
                             {p.x, p.y, p.z, n.x, n.y, n.z, (c.x + 1) * 0.5f, (c.y + 1) * 0.5f});
        }
    }
    // Must exist before the vertex arrays are built, since both record it as the source of
    // attributes 4 and 5.
    glGenBuffers(1, &instanceVbo);
    auto makeParticleVao = [&](GLuint& vao, GLuint& vbo, const std::vector<float>& data) {
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(6 * sizeof(float)));
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        // A divisor of 1 advances the attribute once per particle instead of once per vertex.
        // Attribute 4 carries position and size, attribute 5 the colour.
        glVertexAttribDivisor(4, 1);
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(4 * sizeof(float)));
        glVertexAttribDivisor(5, 1);
    };
    makeParticleVao(quadVao, quadVbo, quadVerts);
    makeParticleVao(cubeVao, cubeVbo, cubeVerts);
}

void GlParticlePass::Draw(World& world, const Camera& camera, const Matrix4x4& viewProj,
                          const GlProgram& particle, GlTextureCache& textures, long frameNumber,
                          RenderStats& stats) {
    bool prepared = false;
    for (Component* c : world.EnabledComponents()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* ps = c->As<ParticleSystem>();
        if (!ps || ps->Particles().empty()) continue;
        // Shared state is set at the first system that has particles, so a frame without any skips
        // it.
        if (!prepared) {
            prepared = true;
            glUseProgram(particle.id);
            glUniformMatrix4fv(particle.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            Vector3 right = camera.transform().right(); // the screen's right (mirrored view)
            glUniform3fv(particle.camRight, 1, glm::value_ptr(right));
            Vector3 up = camera.transform().up();
            glUniform3fv(particle.camUp, 1, glm::value_ptr(up));
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_DEPTH_TEST);
        }
        bool billboard = ps->renderMode == ParticleRenderMode::Billboard;
        // Billboards test depth but do not write it, so the transparent part of one quad cannot
        // hide particles drawn after it; cubes do write depth.
        glDepthMask(billboard ? GL_FALSE : GL_TRUE);
        const Matrix4x4& local = ps->transform().localToWorldMatrix();
        instances.clear();
        for (const auto& p : ps->Particles()) {
            // w = 1 lets the transform's translation apply. Only the position is transformed:
            // p.size goes out as it is, whatever the object's scale.
            Vector3 pos = ps->main.worldSpace ? p.position : Vector3(local * Vector4(p.position, 1.0f));
            instances.insert(instances.end(),
                             {pos.x, pos.y, pos.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a});
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)),
                     instances.data(), GL_STREAM_DRAW);
        const Material* m = ps->material.get();
        Color tint = m ? m->color : Color(1.0f);
        glUniform4fv(particle.color, 1, glm::value_ptr(tint));
        glUniform1i(particle.billboard, billboard ? 1 : 0);
        glUniform1i(particle.round, billboard && !(m && m->mainTexture) ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, textures.Id(m ? m->mainTexture.get() : nullptr, frameNumber));
        glBindVertexArray(billboard ? quadVao : cubeVao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, billboard ? 6 : 36,
                              static_cast<GLsizei>(ps->Particles().size()));
        ++stats.drawCalls;
    }
    // Depth writes must be back on for what follows, as even a depth clear obeys this mask.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace engine::detail
