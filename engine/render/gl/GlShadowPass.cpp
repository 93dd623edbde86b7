#include "engine/render/gl/GlShadowPass.h"

#include "engine/render/Camera.h"
#include "engine/render/Material.h"

#include "engine/render/gl/GlApi.h"
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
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
    // The part of the view where shadows matter: the camera frustum up to a shadow distance.
    float shadowDistance = std::min(camera.farClipPlane, 80.0f);
    Vector3 viewMin(std::numeric_limits<float>::max()), viewMax(-std::numeric_limits<float>::max());
    for (float depth : {camera.nearClipPlane, shadowDistance})
        for (float vx : {0.0f, 1.0f})
            for (float vy : {0.0f, 1.0f}) {
                Vector3 p = camera.ViewportToWorldPoint({vx, vy, depth});
                viewMin = glm::min(viewMin, p);
                viewMax = glm::max(viewMax, p);
            }
    Vector3 lo = glm::max(casterMin, viewMin), hi = glm::min(casterMax, viewMax);
    if (glm::any(glm::greaterThan(lo, hi))) return false;
    Vector3 center = (lo + hi) * 0.5f;
    Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    Matrix4x4 lightView = glm::lookAt(center - dir, center, up);
    Vector3 lsMin(std::numeric_limits<float>::max()), lsMax(-std::numeric_limits<float>::max());
    Vector3 zMin = lsMin, zMax = lsMax;
    for (int i = 0; i < 8; ++i) {
        Vector3 cornerA((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        Vector3 cornerB((i & 1) ? casterMax.x : casterMin.x, (i & 2) ? casterMax.y : casterMin.y,
                        (i & 4) ? casterMax.z : casterMin.z);
        Vector3 a = Vector3(lightView * Vector4(cornerA, 1.0f));
        Vector3 b = Vector3(lightView * Vector4(cornerB, 1.0f));
        lsMin = glm::min(lsMin, a);
        lsMax = glm::max(lsMax, a);
        zMin = glm::min(zMin, b);
        zMax = glm::max(zMax, b);
    }
    float pad = 0.05f * std::max(lsMax.x - lsMin.x, lsMax.y - lsMin.y) + 0.01f;
    Matrix4x4 lightProj = glm::ortho(lsMin.x - pad, lsMax.x + pad, lsMin.y - pad, lsMax.y + pad,
                                     -zMax.z - 0.5f, -zMin.z + 0.5f);
    lightViewProj = lightProj * lightView;
    return true;
}

void GlShadowPass::Draw(const std::vector<DrawItem>& drawItems, const GlProgram& shadow,
                        const Matrix4x4& lightViewProj, int size, RenderStats& stats) {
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
        glBindVertexArray(d.mesh->vao);
        glDrawElements(GL_TRIANGLES, d.mesh->indexCount, d.mesh->indexType, nullptr);
        ++stats.shadowDrawCalls;
        ++stats.drawCalls;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace engine::detail
