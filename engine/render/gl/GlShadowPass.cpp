#include "engine/render/gl/GlShadowPass.h"

#include "engine/render/Camera.h"
#include "engine/render/Material.h"

#include "engine/render/gl/GlApi.h"
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

namespace engine::detail {

bool GlShadowPass::CreateMap(int size) {
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    drawnKey.clear(); // a new map holds nothing yet
    glGenFramebuffers(1, &shadowBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool GlShadowPass::FitLightBox(const Camera& camera, const Vector3& dir, const Vector3& casterMin,
                               const Vector3& casterMax, Matrix4x4& lightViewProj) {
    // The light looks at the casters' middle, so the box only moves when the casters do.
    const Vector3 center = (casterMin + casterMax) * 0.5f;
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const Matrix4x4 lightView = glm::lookAt(center - dir, center, up);
    constexpr float kHuge = std::numeric_limits<float>::max();

    // Seen from the light, a caster shades what lies behind it on the same line: the map needs the
    // casters' outline where it overlaps the outline of all the camera sees (its whole frustum, at
    // any distance), and the depth of every caster along the light.
    Vector3 casterLo(kHuge), casterHi(-kHuge);
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner((i & 1) ? casterMax.x : casterMin.x, (i & 2) ? casterMax.y : casterMin.y,
                             (i & 4) ? casterMax.z : casterMin.z);
        const Vector3 p = Vector3(lightView * Vector4(corner, 1.0f));
        casterLo = glm::min(casterLo, p);
        casterHi = glm::max(casterHi, p);
    }
    Vector3 viewLo(kHuge), viewHi(-kHuge);
    for (float depth : {camera.nearClipPlane, camera.farClipPlane})
        for (float vx : {0.0f, 1.0f})
            for (float vy : {0.0f, 1.0f}) {
                const Vector3 p =
                    Vector3(lightView * Vector4(camera.ViewportToWorldPoint({vx, vy, depth}), 1.0f));
                viewLo = glm::min(viewLo, p);
                viewHi = glm::max(viewHi, p);
            }
    const Vector2 lo = glm::max(Vector2(casterLo), Vector2(viewLo));
    const Vector2 hi = glm::min(Vector2(casterHi), Vector2(viewHi));
    if (lo.x > hi.x || lo.y > hi.y) return false;
    const float pad = 0.05f * std::max(hi.x - lo.x, hi.y - lo.y) + 0.01f;
    const Matrix4x4 lightProj =
        glm::ortho(lo.x - pad, hi.x + pad, lo.y - pad, hi.y + pad, -casterHi.z - 0.5f, -casterLo.z + 0.5f);
    lightViewProj = lightProj * lightView;
    return true;
}

bool GlShadowPass::SameAsLastDraw(const std::vector<DrawItem>& drawItems, const Matrix4x4& lightViewProj,
                                  int size) {
    frameKey.clear(); // keeps its memory: no allocation once the scene has settled
    auto addFloats = [&](const float* values, int count) {
        for (int i = 0; i < count; ++i) {
            std::uint32_t bits; // the float's bits (std::bit_cast is missing from the browser's library)
            std::memcpy(&bits, &values[i], sizeof bits);
            frameKey.push_back(bits);
        }
    };
    frameKey.push_back(static_cast<std::uint64_t>(size));
    addFloats(glm::value_ptr(lightViewProj), 16);
    for (const DrawItem& d : drawItems) {
        if (!d.castsShadow) continue;
        frameKey.push_back(reinterpret_cast<std::uintptr_t>(d.mesh));
        frameKey.push_back(d.mesh->version);
        frameKey.push_back((static_cast<std::uint64_t>(d.mesh->vao) << 32) |
                           static_cast<std::uint32_t>(d.mesh->indexCount));
        frameKey.push_back((d.twoSidedShadow ? 2u : 0u) | (d.material->cull == CullMode::Front ? 1u : 0u));
        addFloats(glm::value_ptr(*d.model), 16);
    }
    if (frameKey == drawnKey) return true;
    std::swap(frameKey, drawnKey);
    return false;
}

void GlShadowPass::Draw(const std::vector<DrawItem>& drawItems, const GlProgram& shadow,
                        const Matrix4x4& lightViewProj, int size, RenderStats& stats) {
    stats.shadowMapReused = SameAsLastDraw(drawItems, lightViewProj, size);
    if (stats.shadowMapReused) return;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowBuffer);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(shadow.id);
    glUniformMatrix4fv(shadow.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    bool culling = false;
    glDisable(GL_CULL_FACE);
    for (const DrawItem& d : drawItems) {
        if (!d.castsShadow) continue;
        // One-sided casters drop their front faces so that lit surfaces do not shadow themselves;
        // two-sided ones draw every face so that open meshes still block the light.
        bool wantCull = !d.twoSidedShadow;
        if (wantCull != culling) {
            if (wantCull) {
                glEnable(GL_CULL_FACE);
                glCullFace(d.material->cull == CullMode::Front ? GL_BACK : GL_FRONT);
            } else {
                glDisable(GL_CULL_FACE);
            }
            culling = wantCull;
        }
        glUniformMatrix4fv(shadow.model, 1, GL_FALSE, glm::value_ptr(*d.model));
        GlMeshCache::Draw(*d.mesh, shadow);
        ++stats.shadowDrawCalls;
        ++stats.drawCalls;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace engine::detail
