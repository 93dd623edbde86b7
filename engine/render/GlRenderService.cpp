// The OpenGL renderer behind RenderService: SDL2 makes the window (or the offscreen EGL surface)
// and the context, libepoxy resolves the GL entry points. Shaders are written once and compiled
// as GLSL 330 core on desktop GL and 300 es on GLES.
#include "engine/render/GlRenderService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <unordered_map>

namespace engine::detail {

namespace {

// ---------------------------------------------------------------------------------------------
// Shaders. The version line is prepended at compile time.

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
out vec4 vShadow;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vUV = aUV;
    vShadow = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Diffuse light from one directional light plus ambient. The shadow term scales only the direct
// part, so a fully shadowed point still gets uAmbient. The depth bias grows as the light grazes
// the surface: at ndl 0.25 it is 0.004 * 0.75 = 0.003, and from ndl 0.625 up it stays at 0.0015.
// Points outside the shadow map in x or y count as lit. Mode 1 takes one sample, other positive
// modes average a 3 x 3 block. gl_FrontFacing relies on the winding that Render sets for the main
// pass.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec4 vShadow;
uniform vec4 uColor;
uniform float uUseVertexColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uShadowMode;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;
void main() {
    vec3 n = vNormal;
    if (dot(n, n) < 1e-8) {
        // No normals in the mesh: the face's own normal, which always faces the viewer.
        n = cross(dFdx(vWorld), dFdy(vWorld));
    } else if (!gl_FrontFacing) {
        n = -n;
    }
    n = normalize(n);
    float ndl = max(dot(n, -uLightDir), 0.0);
    float lit = 1.0;
    if (uShadowMode > 0 && ndl > 0.0) {
        vec3 s = vShadow.xyz / vShadow.w * 0.5 + 0.5;
        if (s.x > 0.0 && s.x < 1.0 && s.y > 0.0 && s.y < 1.0) {
            s.z = min(s.z, 0.9995) - max(0.004 * (1.0 - ndl), 0.0015);
            if (uShadowMode == 1) {
                lit = texture(uShadowMap, s);
            } else {
                lit = 0.0;
                for (int x = -1; x <= 1; ++x)
                    for (int y = -1; y <= 1; ++y)
                        lit += texture(uShadowMap, s + vec3(vec2(float(x), float(y)) * uShadowTexel, 0.0));
                lit /= 9.0;
            }
        }
    }
    float shade = ndl * mix(1.0, lit, uShadowStrength);
    vec4 base = uColor * mix(vec4(1.0), vColor, uUseVertexColor);
    fragColor = vec4(base.rgb * (uAmbient + uLightColor * shade), base.a);
}
)";

// Is linked with kLitVertex, so its inputs must keep the names and types of that shader's outputs.
// No light enters here: the result is tint, optional vertex colour and texture multiplied
// together. A material without a texture gets the white pixel from TextureId, which leaves the
// product unchanged.
const char* kUnlitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec4 vShadow;
uniform vec4 uColor;
uniform float uUseVertexColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = uColor * mix(vec4(1.0), vColor, uUseVertexColor) * texture(uTexture, vUV);
}
)";

// Reads only location 0, so the shadow pass can draw with the same vertex arrays that Upload lays
// out for the main pass. Its transform must match vShadow in kLitVertex, or the depths compared
// there would belong to other points.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// The shadow framebuffer has no colour attachment, so this output goes nowhere and depth alone is
// kept. The stage exists because GLSL ES programs need a fragment shader to link.
const char* kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 iPosSize;
layout(location = 5) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
uniform int uBillboard;
out vec4 vColor;
out vec2 vUV;
out float vShade;
void main() {
    vec3 world;
    if (uBillboard == 1) {
        world = iPosSize.xyz + (uCamRight * aPos.x + uCamUp * aPos.y) * iPosSize.w;
        vShade = 1.0;
    } else {
        world = iPosSize.xyz + aPos * iPosSize.w;
        vShade = 0.7 + 0.3 * max(dot(aNormal, normalize(vec3(0.3, 0.8, 0.5))), 0.0);
    }
    vColor = iColor;
    vUV = aUV;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// With uRound set, alpha fades from full at radius 0.35 to nothing at 0.5 in uv units; at 0.425 it
// is half. Nearly invisible fragments are discarded because cube particles write depth, and a
// fragment that shows nothing would otherwise hide what is drawn behind it later.
const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vUV;
in float vShade;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uRound;
out vec4 fragColor;
void main() {
    vec4 c = vColor * uColor * texture(uTexture, vUV);
    if (uRound == 1) c.a *= 1.0 - smoothstep(0.35, 0.5, length(vUV - vec2(0.5)));
    if (c.a < 0.01) discard;
    fragColor = vec4(c.rgb * vShade, c.a);
}
)";

// Maps pixels with the origin at the bottom left to clip space. On a picture 540 wide, x = 270
// gives 270 / 540 * 2 - 1 = 0, the middle. Depth is a constant, since DrawOverlay switches the
// depth test off.
const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Plain fills and textured pieces share this shader: a command without a texture samples the white
// pixel, so only the vertex colour remains.
const char* kOverlayFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUV); }
)";

// A linked program and its uniform locations, filled by Locate. A name the program lacks keeps
// location -1, and GL ignores writes to -1. The draw code relies on this when it sets the same
// per-object uniforms for lit and unlit without asking which of them exist.
struct Program {
    GLuint id = 0;
    GLint model = -1, normalMat = -1, viewProj = -1, lightViewProj = -1, color = -1, useVertexColor = -1;
    GLint lightDir = -1, lightColor = -1, ambient = -1, shadowMode = -1, shadowStrength = -1;
    GLint shadowTexel = -1, shadowMap = -1, texture = -1, screen = -1, camRight = -1, camUp = -1;
    GLint billboard = -1, round = -1;
};

// The GPU copy of one mesh, made and refreshed by Upload and dropped by Prune. An entry with vao 0
// has no GL objects yet.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    // Starts at all ones so that a fresh entry differs from the mesh's own version and gets its
    // first upload; 0 could match a mesh that was never changed.
    std::uint64_t version = ~0ull;
    GLsizei indexCount = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    long lastUsed = 0;
};

// The GPU copy of one texture. Its version starts at 0, which may equal the texture's own, so
// TextureId also checks the id before it trusts the version.
struct GpuTexture {
    GLuint id = 0;
    std::uint64_t version = 0;
    long lastUsed = 0;
};

// One mesh to draw in this frame. The pointers are borrowed and hold only for the Render call that
// gathered them: `mesh` points into the `meshes` map, whose elements stay put while others are
// inserted, and Prune erases from it only in EndFrame, after the drawing is done.
struct DrawItem {
    const MeshRenderer* renderer;
    const Material* material;
    GpuMesh* mesh;
    const Matrix4x4* model;
    Bounds bounds;
    bool visible;
    bool castsShadow;
    bool twoSidedShadow;
};

/// One frustum plane: dot(normal, p) + d >= 0 inside.
using Plane = Vector4;

// Takes the planes straight from the matrix. A point is inside when -w <= x, y, z <= w in clip
// space, so each bound is the fourth row plus or minus one of the others. glm stores columns,
// hence the transpose to reach rows. The order is left, right, bottom, top, near, far. Dividing by
// the normal's length makes the fourth component a distance in world units.
std::array<Plane, 6> FrustumPlanes(const Matrix4x4& m) {
    Matrix4x4 t = glm::transpose(m);
    std::array<Plane, 6> planes{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (Plane& p : planes) p /= glm::length(Vector3(p));
    return planes;
}

// r is how far the box reaches along the plane's normal. With normal (1, 0, 0) and extents of 1, r
// is 1: a centre 1.5 behind the plane is rejected, one 0.5 behind is kept. The test errs towards
// drawing: a box outside the frustum near a corner, yet not wholly behind any single plane, counts
// as visible.
bool BoxVisible(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        Vector3 n(p);
        float r = glm::dot(glm::abs(n), b.extents);
        if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
}

// Draws into its own framebuffer in both backends; a window gets a copy at the end of the frame.
// Screenshots and ReadPixels therefore work the same with or without a window. A frame runs
// BeginFrame, Render, EndFrame: Render clears the picture and draws the scene, EndFrame lays the
// overlay on top, saves pictures and presents. Init must have succeeded before any of these.
class GlRenderService final : public RenderService {
public:
    explicit GlRenderService(const RenderOptions& opts) : RenderService(opts) {}
    ~GlRenderService() override;

    bool Init(std::string& error);
    bool HasGpu() const override { return true; }
    bool IsGles() const override { return !desktopGl; }
    void Resize(int width, int height) override;
    bool SaveScreenshot(const std::string& path) override;
    std::vector<std::uint8_t> ReadPixels() override;
    void TakeEvents(std::vector<PlatformEvent>& out) override;

    void BeginFrame(World& world) override;
    void Render(World& world) override;
    void EndFrame(World& world) override;

private:
    bool CompilePrograms(std::string& error);
    GLuint Compile(const char* vertex, const char* fragment, std::string& error);
    Program Locate(GLuint id);
    bool MakeTargets();
    void DestroyTargets();
    GpuMesh* Upload(const Mesh& mesh);
    GLuint TextureId(const Texture* texture);
    void DrawShadows(const Matrix4x4& lightViewProj);
    void DrawParticles(World& world, const Camera& camera, const Matrix4x4& viewProj);
    void DrawOverlay();
    void Prune();
    void PumpEvents();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Taken from the context that was really created, not from the request, because it picks the
    // GLSL header in Compile.
    bool desktopGl = true;
    GLuint frameBuffer = 0, colorBuffer = 0, depthBuffer = 0;
    GLuint shadowBuffer = 0, shadowTexture = 0;
    GLuint whiteTexture = 0;
    GLuint quadVao = 0, quadVbo = 0, cubeVao = 0, cubeVbo = 0, instanceVbo = 0;
    GLuint overlayVao = 0, overlayVbo = 0, overlayEbo = 0;
    Program lit, unlit, shadow, particle, ui;
    // Keyed by instance id and holding no reference to the mesh or texture, so these caches
    // neither keep an owner alive nor hear of its end. Entries leave by age in Prune.
    std::unordered_map<std::int64_t, GpuMesh> meshes;
    std::unordered_map<std::int64_t, GpuTexture> textures;
    std::vector<DrawItem> drawItems;
    // Scratch memory for Upload (12 floats per vertex) and, below, for DrawParticles (8 floats per
    // particle). Both keep their capacity between calls, so steady frames do not allocate again.
    std::vector<float> staging;
    std::vector<float> instances;
    std::vector<PlatformEvent> events;
    long frameNumber = 0;
    // -1 matches no frame count from 0 up, so the first frame pumps too.
    long lastPumpFrame = -1;
    bool eventsTaken = true;
    int recordIndex = 0;
    // Set as the last step of Init. The destructor looks at it before the final screenshot, since
    // a half-built service has no picture to save.
    bool ready = false;
};

// ---------------------------------------------------------------------------------------------

bool GlRenderService::Init(std::string& error) {
    // Builds things in the order they depend on each other: video, window and context, programs,
    // targets, then the shared buffers. On false, `error` holds the reason and the destructor
    // cleans up whatever was made.
    bool offscreen = options.backend == RenderBackend::Offscreen;
    if (offscreen) {
        // Must be chosen before SDL's video starts; a process renders either offscreen or in a window.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // The offscreen backend still needs a window object, because SDL ties a GL context to one; it
    // stays hidden.
    Uint32 flags = SDL_WINDOW_OPENGL | (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (!offscreen && options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!offscreen) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // Desktop GL 3.3 core first, GLES 3.0 second (phones, some embedded drivers).
    for (int attempt = 0; attempt < 2 && !context; ++attempt) {
        // The first try is desktop GL unless GLES is preferred, and the second try is the other
        // one. With preferGles the test reads false != true, so attempt 0 asks for ES and attempt
        // 1 for desktop.
        bool es = (attempt == 1) != options.preferGles;
        // Clears what the attempt before had set. The attributes must be in place before
        // SDL_CreateWindow, since SDL picks the window's pixel format from them.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  pixelWidth, pixelHeight, flags);
        if (!window) {
            error = std::string("window: ") + SDL_GetError();
            continue;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            error = std::string("context: ") + SDL_GetError();
            // The window was made for the attributes of this attempt, so the next attempt needs a
            // new one. Null also tells the destructor's side of the story: without a context there
            // is no window left to destroy.
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
    // After two failures `error` holds the message of the last attempt.
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    desktopGl = epoxy_is_desktop_gl();
    if (!offscreen) {
        SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        // On a high-density display the drawable can be larger than the size asked for, such as
        // 1080 x 1920 for a 540 x 960 window. The base version is called on purpose by name: the
        // override would already build the targets, and MakeTargets below would then build them a
        // second time.
        if (w > 0 && h > 0) RenderService::Resize(w, h);
    }
    if (!CompilePrograms(error)) return false;
    if (!MakeTargets()) {
        error = "framebuffer incomplete";
        return false;
    }

    // Shared geometry: a billboard quad and a cube for particles, the overlay's streaming buffers.
    const float quad[] = {-0.5f, -0.5f, 0, 0, 0, 1, 0, 1, 0.5f,  -0.5f, 0, 0, 0, 1, 1, 1,
                          0.5f,  0.5f,  0, 0, 0, 1, 1, 0, -0.5f, 0.5f,  0, 0, 0, 1, 0, 0};
    // The four corners are spread out into six vertices, because particles are drawn with
    // glDrawArraysInstanced, which uses no index buffer. The bottom corners carry v = 1 and the
    // top ones v = 0, so the first row of a texture shows at the top.
    const unsigned char quadOrder[] = {0, 1, 2, 0, 2, 3};
    std::vector<float> quadVerts;
    for (unsigned char i : quadOrder) quadVerts.insert(quadVerts.end(), quad + i * 8, quad + i * 8 + 8);
    std::vector<float> cubeVerts;
    // Each row is a face's normal n and its two edge directions u and v, with cross(u, v) = n. The
    // corner order below therefore runs counter-clockwise seen from outside on all six faces. A
    // new or changed row must keep that relation.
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
            // Half of n plus or minus u and v gives a unit cube around the origin. For the first
            // face and corner (-1, -1) this is 0.5 * ((1, 0, 0) - (0, 0, -1) - (0, 1, 0)) = (0.5,
            // -0.5, 0.5).
            Vector3 p = 0.5f * (n + c.x * u + c.y * v);
            cubeVerts.insert(cubeVerts.end(),
                             {p.x, p.y, p.z, n.x, n.y, n.z, (c.x + 1) * 0.5f, (c.y + 1) * 0.5f});
        }
    }
    // Must exist before the vertex arrays below are set up, since they record this buffer's name.
    glGenBuffers(1, &instanceVbo);
    // Sets up a vertex array fed by two buffers: the fixed shape (position, normal, uv; 8 floats
    // per vertex) and the shared instance buffer (position and size, colour; 8 floats per
    // particle). Locations follow kParticleVertex, which has nothing at 2.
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
        // glVertexAttribPointer captures whichever array buffer is bound at the call, so the
        // switch has to come between the shape's attributes and the instance ones. DrawParticles
        // later refills the same buffer name, and both vertex arrays see the new data without
        // being set up again.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        // A divisor of 1 steps the attribute once per particle; without it the values would
        // advance with every vertex of the quad or cube.
        glVertexAttribDivisor(4, 1);
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(4 * sizeof(float)));
        glVertexAttribDivisor(5, 1);
    };
    makeParticleVao(quadVao, quadVbo, quadVerts);
    makeParticleVao(cubeVao, cubeVbo, cubeVerts);

    glGenVertexArrays(1, &overlayVao);
    glBindVertexArray(overlayVao);
    glGenBuffers(1, &overlayVbo);
    glGenBuffers(1, &overlayEbo);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    // The element buffer binding is stored in the vertex array, so DrawOverlay only binds
    // overlayVao to reach it. The array buffer binding is not, which is why DrawOverlay binds
    // overlayVbo again before filling it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayEbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    // Unbinds the vertex array so that a later element buffer binding cannot change the overlay's.
    glBindVertexArray(0);

    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps. With just one level the texture would be
    // incomplete and would not sample as white, so the filter has to be set even for a single
    // pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ready = true;
    return true;
}

GlRenderService::~GlRenderService() {
    // Init destroys the window itself when a context fails, so without a context there is nothing
    // to release.
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    // Has to come before DestroyTargets, which removes the picture it reads.
    if (ready && !options.screenshotPath.empty()) SaveScreenshot(options.screenshotPath);
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
    DestroyTargets();
    // Objects not deleted by name above, such as the programs, the shadow map and the shared
    // buffers, go with the context. The context must go before the window it belongs to.
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

// Compiles and links one program; returns 0 and puts the driver's log in `error` on failure. The
// header is a separate first string because #version must precede everything else in a shader.
// GLSL ES has no default precision for floats in fragment shaders nor for sampler2DShadow, hence
// the extra lines there.
GLuint GlRenderService::Compile(const char* vertex, const char* fragment, std::string& error) {
    const char* header = desktopGl
                             ? "#version 330 core\n"
                             : "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
    auto stage = [&](GLenum kind, const char* body) -> GLuint {
        GLuint s = glCreateShader(kind);
        const char* parts[] = {header, body};
        glShaderSource(s, 2, parts, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            error = std::string("shader: ") + log;
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = stage(GL_VERTEX_SHADER, vertex);
    // Skipped when the vertex stage failed, so that `error` keeps that stage's log.
    GLuint fs = vs ? stage(GL_FRAGMENT_SHADER, fragment) : 0;
    if (!vs || !fs) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The linked program no longer needs the attached shaders: deletion is only marked here and
    // takes effect when the program itself goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Looks up the names of all shaders at once; those a program does not have, or that its compiler
// dropped as unused, come back as -1.
Program GlRenderService::Locate(GLuint id) {
    Program p;
    p.id = id;
    auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
    p.model = at("uModel");
    p.normalMat = at("uNormalMat");
    p.viewProj = at("uViewProj");
    p.lightViewProj = at("uLightViewProj");
    p.color = at("uColor");
    p.useVertexColor = at("uUseVertexColor");
    p.lightDir = at("uLightDir");
    p.lightColor = at("uLightColor");
    p.ambient = at("uAmbient");
    p.shadowMode = at("uShadowMode");
    p.shadowStrength = at("uShadowStrength");
    p.shadowTexel = at("uShadowTexel");
    p.shadowMap = at("uShadowMap");
    p.texture = at("uTexture");
    p.screen = at("uScreen");
    p.camRight = at("uCamRight");
    p.camUp = at("uCamUp");
    p.billboard = at("uBillboard");
    p.round = at("uRound");
    // glUniform writes to the program in use, so it must be bound first. Texture units are fixed
    // here once and stay with the program: colour textures on unit 0, the shadow map on unit 1.
    // Render and TextureId rely on that split.
    glUseProgram(id);
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
    if (p.texture >= 0) glUniform1i(p.texture, 0);
    return p;
}

bool GlRenderService::CompilePrograms(std::string& error) {
    // All five are compiled before the check, and they share `error`, so the message that survives
    // is that of the last one to fail. The order of this list must match the Locate calls below.
    GLuint ids[5] = {Compile(kLitVertex, kLitFragment, error), Compile(kLitVertex, kUnlitFragment, error),
                     Compile(kShadowVertex, kShadowFragment, error),
                     Compile(kParticleVertex, kParticleFragment, error),
                     Compile(kOverlayVertex, kOverlayFragment, error)};
    for (GLuint id : ids)
        if (!id) return false;
    lit = Locate(ids[0]);
    unlit = Locate(ids[1]);
    shadow = Locate(ids[2]);
    particle = Locate(ids[3]);
    ui = Locate(ids[4]);
    return true;
}

// Makes the colour and depth targets in the current pixel size, and on the first call the shadow
// map as well. Renderbuffers are enough for the picture, since it is copied or read back and no
// shader samples it.
bool GlRenderService::MakeTargets() {
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pixelWidth, pixelHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pixelWidth, pixelHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // The shadow map's size comes from the options and not from the picture, so it outlives a
    // Resize and is made once. Render and DrawShadows repeat the same lower limit of 64; the three
    // must agree, or viewport and filter step would not fit the texture.
    if (!shadowTexture) {
        int size = std::max(options.shadowMapSize, 64);
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup through sampler2DShadow return the result of a depth comparison: 1 where
        // the point is no farther from the light than the stored depth. With linear filtering the
        // results of neighbouring texels may be blended, which softens edges even for one sample.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // This framebuffer has depth alone, so colour drawing and reading are switched off;
        // desktop GL may otherwise treat it as incomplete.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Leaves the picture's framebuffer bound and black, so that a ReadPixels before the first
    // Render returns defined contents.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return ok;
}

// Leaves the shadow map alone, as MakeTargets expects. The names go back to 0, which glDelete
// calls ignore, so a second call does nothing.
void GlRenderService::DestroyTargets() {
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    frameBuffer = colorBuffer = depthBuffer = 0;
}

void GlRenderService::Resize(int width, int height) {
    // Empty sizes are ignored, as GL cannot draw into a target without area, and an unchanged size
    // keeps the targets and their contents. A real change loses the picture: it is black until the
    // next Render.
    if (width <= 0 || height <= 0 || (width == pixelWidth && height == pixelHeight)) return;
    RenderService::Resize(width, height);
    if (options.backend == RenderBackend::Offscreen) SDL_SetWindowSize(window, width, height);
    DestroyTargets();
    MakeTargets();
}

// ---------------------------------------------------------------------------------------------
// Events

void GlRenderService::PumpEvents() {
    // Once per engine frame, whichever of the renderer and the input service asks first.
    if (lastPumpFrame == Time::frameCount) return;
    lastPumpFrame = Time::frameCount;
    // Events nobody took last frame (no input service) are dropped, so that they do not pile up.
    if (!eventsTaken) events.clear();
    eventsTaken = false;
    int windowW = 0, windowH = 0;
    // SDL reports the mouse in window units from the top left, while screen points are pixels from
    // the bottom left. In a 540 x 960 window with 1080 x 1920 pixels both factors are 2, so the
    // mouse at (100, 200) becomes (200, 1920 - 400) = (200, 1520).
    SDL_GetWindowSize(window, &windowW, &windowH);
    float sx = windowW > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(windowW) : 1.0f;
    float sy = windowH > 0 ? static_cast<float>(pixelHeight) / static_cast<float>(windowH) : 1.0f;
    auto toScreen = [&](int x, int y) {
        return Vector2(static_cast<float>(x) * sx,
                       static_cast<float>(pixelHeight) - static_cast<float>(y) * sy);
    };
    // Left is 0 and right is 1; the middle and any further buttons share 2.
    auto button = [](Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : 2; };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // Closing is only a request to the world. The window stays up, so the frame under way
            // can finish drawing.
            if (World* w = World::CurrentOrNull()) w->RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (World* w = World::CurrentOrNull()) w->RequestQuit();
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int w = 0, h = 0;
                // Asks for the size in pixels, since the event's own numbers are window units.
                // Resize drops the call when nothing changed.
                SDL_GL_GetDrawableSize(window, &w, &h);
                Resize(w, h);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // touches arrive as finger events
            events.push_back({e.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::Kind::PointerDown
                                                            : PlatformEvent::Kind::PointerUp,
                              button(e.button.button), toScreen(e.button.x, e.button.y), 0});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            events.push_back({PlatformEvent::Kind::PointerMove, 0, toScreen(e.motion.x, e.motion.y), 0});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Letters, digits and space (SDL's key codes for them are their ASCII codes); held keys
            // repeat as further downs, which the input stage ignores.
            if (e.key.repeat == 0 && e.key.keysym.sym > 0 && e.key.keysym.sym < 128)
                events.push_back({e.type == SDL_KEYDOWN ? PlatformEvent::Kind::KeyDown : PlatformEvent::Kind::KeyUp,
                                  static_cast<int>(e.key.keysym.sym), {0.0f, 0.0f}, 0});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            auto kind = e.type == SDL_FINGERDOWN ? PlatformEvent::Kind::TouchDown
                        : e.type == SDL_FINGERUP ? PlatformEvent::Kind::TouchUp
                                                 : PlatformEvent::Kind::TouchMove;
            // Finger positions arrive as fractions 0..1 from the top left, so they scale by the
            // pixel size directly, without sx and sy. On 540 x 960, (0.25, 0.25) becomes (135,
            // 720).
            Vector2 p(e.tfinger.x * static_cast<float>(pixelWidth),
                      (1.0f - e.tfinger.y) * static_cast<float>(pixelHeight));
            events.push_back({kind, 0, p, static_cast<std::int64_t>(e.tfinger.fingerId)});
            break;
        }
        default:
            break;
        }
    }
}

// Appends to `out` without clearing it. It pumps first, so it works whether or not BeginFrame has
// run this frame. The pump polls once per frame, so a second call in the same frame adds nothing.
void GlRenderService::TakeEvents(std::vector<PlatformEvent>& out) {
    PumpEvents();
    out.insert(out.end(), events.begin(), events.end());
    events.clear();
    eventsTaken = true;
}

void GlRenderService::BeginFrame(World&) {
    // The renderer's own count, apart from Time::frameCount. It dates the use of cached meshes and
    // textures, and so must move on before anything is uploaded in the frame.
    ++frameNumber;
    PumpEvents();
}

// ---------------------------------------------------------------------------------------------
// Resources

GpuMesh* GlRenderService::Upload(const Mesh& mesh) {
    // Finds or makes the GPU copy and refreshes it when the mesh's version has moved. The use is
    // dated before the early return, or an unchanged mesh drawn in every frame would look idle to
    // Prune.
    GpuMesh& g = meshes[mesh.GetInstanceID()];
    g.lastUsed = frameNumber;
    if (g.version == mesh.Version()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // Bound while the vertex array is bound, so the array remembers it. That is why the
        // refresh branch below binds only the vertex array and the vertex buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        // 3 position + 3 normal + 4 colour + 2 uv = 12 floats, 48 bytes per vertex. The offsets 0,
        // 3, 6 and 10 here must match the order in which `staging` is filled below.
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
    // Normals, colours and uvs may each be empty; one that is not must be at least as long as the
    // vertices, because it is read with the same index.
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
    // The mesh keeps its indices in 32 bits. The narrow format halves the buffer, but the
    // conversion keeps only the low 16 bits, so it is right only for indices up to 65535.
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
    // Recorded only after both buffers are filled, so the version stands for what the GPU really
    // holds.
    g.version = mesh.Version();
    ++stats.meshUploads;
    return &g;
}

// Returns a GL name for the texture, uploading it on first use or after a version change; null
// gives the white pixel. An upload binds the texture on the active unit, so callers keep unit 0
// active and then bind the returned name themselves.
GLuint GlRenderService::TextureId(const Texture* texture) {
    if (!texture) return whiteTexture;
    GpuTexture& g = textures[texture->GetInstanceID()];
    g.lastUsed = frameNumber;
    if (g.id && g.version == texture->Version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->Pixels().data());
    // Read only during an upload: changing `smooth` on a texture the GPU already holds shows once
    // its version changes too.
    GLint filter = texture->smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.version = texture->Version();
    return g.id;
}

void GlRenderService::Prune() {
    // GPU copies of meshes and textures nobody drew for a few seconds go: their owners are most likely gone.
    const long keep = 300;
    // EndFrame calls this every 120 frames, so a copy goes between 301 and 420 frames after its
    // last use. Should its owner be drawn again, Upload or TextureId simply makes a new copy.
    // Erasing hands back the next iterator, so the loop must not step a second time.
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
    for (auto it = textures.begin(); it != textures.end();) {
        if (frameNumber - it->second.lastUsed > keep) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

double ThreadCpuMs() {
    // Processor time of the calling thread alone. Time spent waiting does not count, which is why
    // Render reports it next to the wall time.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

void GlRenderService::Render(World& world) {
    auto started = std::chrono::steady_clock::now();
    double startedCpu = ThreadCpuMs();
    // Starts the figures afresh for this frame. The overlay's draw calls are added to them later,
    // in EndFrame.
    stats = RenderStats{};
    SDL_GL_MakeCurrent(window, context);

    Camera* camera = Camera::main();
    // Without an enabled camera tagged as main, the first active camera of the world is used.
    if (!camera) {
        for (Component* c : world.AllComponents())
            if (c && c->isActiveAndEnabled())
                if ((camera = dynamic_cast<Camera*>(c))) break;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    Color sky = camera ? camera->backgroundColor : Color(0, 0, 0, 1);
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    // glClear obeys the depth mask, so a mask left off would keep last frame's depths. The clear
    // happens even without a camera, which then gives a plain black picture instead of an old one.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera) return;

    Matrix4x4 viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
    auto planes = FrustumPlanes(viewProj);
    Light* light = Light::Main();

    // Gather what is drawn this frame; the vector keeps its memory from frame to frame.
    drawItems.clear();
    bool anyCaster = false;
    // An inverted box: the first caster's bounds replace both ends through min and max.
    Vector3 casterMin(std::numeric_limits<float>::max()), casterMax(-std::numeric_limits<float>::max());
    const Material* fallback = Material::DefaultLit().get();
    for (Component* c : world.AllComponents()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* r = dynamic_cast<MeshRenderer*>(c);
        if (!r) continue;
        const auto* meshPtr = r->FindMesh();
        if (!meshPtr || (*meshPtr)->Indices().empty()) continue;
        DrawItem item{};
        item.renderer = r;
        item.material = r->material ? r->material.get() : fallback;
        // Done before the visibility test, because an object outside the view may still cast a
        // shadow into it. It also dates the mesh, so objects off screen are not pruned.
        item.mesh = Upload(**meshPtr);
        item.model = &r->transform().localToWorldMatrix();
        item.bounds = r->bounds();
        item.visible =
            r->shadowCastingMode != ShadowCastingMode::ShadowsOnly && BoxVisible(planes, item.bounds);
        item.castsShadow = r->shadowCastingMode != ShadowCastingMode::Off;
        // Shadow-only objects and materials drawn from both sides cast with both sides as well,
        // along with those that ask for it.
        item.twoSidedShadow = r->shadowCastingMode == ShadowCastingMode::TwoSided ||
                              r->shadowCastingMode == ShadowCastingMode::ShadowsOnly ||
                              item.material->cull == CullMode::Off;
        // Shadow-only objects count here too, although the frustum test did not reject them.
        if (!item.visible) ++stats.culled;
        if (item.castsShadow) {
            anyCaster = true;
            casterMin = glm::min(casterMin, item.bounds.min());
            casterMax = glm::max(casterMax, item.bounds.max());
        }
        drawItems.push_back(item);
    }
    // Opaque first, then transparent ones, in gathering order within each group.
    std::stable_partition(drawItems.begin(), drawItems.end(),
                          [](const DrawItem& d) { return !d.material->transparent; });

    // Shadow pass: an orthographic light box around the casters the camera can see the shadows of.
    Matrix4x4 lightViewProj(1.0f);
    bool shadows = light && light->shadows != LightShadows::None && anyCaster;
    if (shadows) {
        Vector3 dir = glm::normalize(light->transform().forward());
        // The part of the view where shadows matter: the camera frustum up to a shadow distance.
        float shadowDistance = std::min(camera->farClipPlane, 80.0f);
        Vector3 viewMin(std::numeric_limits<float>::max()), viewMax(-std::numeric_limits<float>::max());
        // The eight corners of the view, near and at the shadow distance, give its box in world
        // space.
        for (float depth : {camera->nearClipPlane, shadowDistance})
            for (float vx : {0.0f, 1.0f})
                for (float vy : {0.0f, 1.0f}) {
                    Vector3 p = camera->ViewportToWorldPoint({vx, vy, depth});
                    viewMin = glm::min(viewMin, p);
                    viewMax = glm::max(viewMax, p);
                }
        // The overlap of the caster box and the view box. If casters span x 0..10 and the view
        // 12..90, lo.x = 12 exceeds hi.x = 10: the boxes do not meet and the pass is skipped.
        // shadowMode then becomes 0, so the stale shadow map is not sampled.
        Vector3 lo = glm::max(casterMin, viewMin), hi = glm::min(casterMax, viewMax);
        if (glm::any(glm::greaterThan(lo, hi))) {
            shadows = false;
        } else {
            Vector3 center = (lo + hi) * 0.5f;
            // lookAt needs an up vector that is not parallel to the direction. Within about 8
            // degrees of vertical (0.99 is the cosine) world up would nearly vanish in the cross
            // product, so Z takes its place.
            Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
            Matrix4x4 lightView = glm::lookAt(center - dir, center, up);
            Vector3 lsMin(std::numeric_limits<float>::max()), lsMax(-std::numeric_limits<float>::max());
            // Width and height come from the overlap, which spends the map's texels where shadows
            // can be seen. Depth comes from the whole caster box, since a caster outside the
            // overlap can stand between it and the light.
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
            // A margin of 5 % of the longer side plus a little, so that flat overlaps still have
            // an area and edge samples stay inside the map. For 20 x 10 units it is 0.05 * 20 +
            // 0.01 = 1.01.
            float pad = 0.05f * std::max(lsMax.x - lsMin.x, lsMax.y - lsMin.y) + 0.01f;
            // The light looks down -Z, so distances are negated z values, and the largest z is
            // nearest. For z from -30 to 10 the planes lie at -10.5 and 30.5; a negative near
            // plane is fine in an orthographic projection.
            Matrix4x4 lightProj = glm::ortho(lsMin.x - pad, lsMax.x + pad, lsMin.y - pad, lsMax.y + pad,
                                             -zMax.z - 0.5f, -zMin.z + 0.5f);
            lightViewProj = lightProj * lightView;
            // Must run before the winding is switched below. The light's view is not mirrored, so
            // it needs the counter-clockwise setting that the end of Render restores.
            DrawShadows(lightViewProj);
        }
    }

    // Main pass. The camera's view is mirrored (see Camera::worldToCameraMatrix), so front faces wind
    // clockwise on screen.
    glFrontFace(GL_CW);
    // DrawShadows leaves its own framebuffer and viewport in place, so both are set again here.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    // Back to unit 0, where TextureId uploads and the draw loop binds colour textures; on unit 1
    // they would displace the shadow map.
    glActiveTexture(GL_TEXTURE0);

    Vector3 lightDir = light ? glm::normalize(light->transform().forward()) : Vector3(0, -1, 0);
    Vector3 lightColor = light ? Vector3(light->color) * light->intensity : Vector3(0.0f);
    // Without a light the ambient term is full white and the direct term zero, so lit materials
    // show their plain colour.
    Vector3 ambient = light ? Vector3(ambientColor) : Vector3(1.0f);
    int shadowMode = shadows ? (light->shadows == LightShadows::Hard ? 1 : 2) : 0;
    float texel = 1.0f / static_cast<float>(std::max(options.shadowMapSize, 64));
    // Uniform values stay with their program, so what is the same for the whole frame is set once
    // here and the loop below sends only what differs per object.
    for (const Program* p : {&lit, &unlit}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        if (p == &lit) {
            glUniformMatrix4fv(p->lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
            glUniform3fv(p->lightDir, 1, glm::value_ptr(lightDir));
            glUniform3fv(p->lightColor, 1, glm::value_ptr(lightColor));
            glUniform3fv(p->ambient, 1, glm::value_ptr(ambient));
            glUniform1i(p->shadowMode, shadowMode);
            glUniform1f(p->shadowStrength, light ? light->shadowStrength : 0.0f);
            glUniform2f(p->shadowTexel, texel, texel);
        }
    }
    // These variables mirror the GL state so that unchanged settings are not sent again. They are
    // true only because the matching glDisable calls stand beside them; a different start value
    // would make the loop skip a change it needs.
    const Program* current = nullptr;
    CullMode cull = CullMode::Off;
    glDisable(GL_CULL_FACE);
    bool blending = false;
    glDisable(GL_BLEND);
    for (const DrawItem& d : drawItems) {
        if (!d.visible) continue;
        const Material& m = *d.material;
        // Any shader name other than "Lit" draws unlit.
        const Program* p = m.shader == "Lit" ? &lit : &unlit;
        if (p != current) {
            glUseProgram(p->id);
            current = p;
        }
        if (m.cull != cull) {
            if (m.cull == CullMode::Off)
                glDisable(GL_CULL_FACE);
            else {
                glEnable(GL_CULL_FACE);
                glCullFace(m.cull == CullMode::Back ? GL_BACK : GL_FRONT);
            }
            cull = m.cull;
        }
        // Transparent surfaces are tested against depth but do not write it, so they do not hide
        // one another. The partition above puts them last, so this switch happens at most once per
        // frame and opaque depths are complete by then.
        if (m.transparent != blending) {
            blending = m.transparent;
            if (blending) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
        }
        // The inverse transpose keeps normals at right angles to stretched surfaces. Under a scale
        // of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0). The shader normalises the length.
        glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(*d.model));
        glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(*d.model));
        glUniformMatrix3fv(p->normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4fv(p->color, 1, glm::value_ptr(m.color));
        glUniform1f(p->useVertexColor, m.useVertexColors ? 1.0f : 0.0f);
        // Shadows fall on an object only if both its material and its renderer accept them. The
        // uniform stays with the program, so it is set for each lit object; otherwise one refusal
        // would carry over to the next.
        if (p == &lit)
            glUniform1i(p->shadowMode, (m.receiveShadows && d.renderer->receiveShadows) ? shadowMode : 0);
        else
            glBindTexture(GL_TEXTURE_2D, TextureId(m.mainTexture.get()));
        glBindVertexArray(d.mesh->vao);
        glDrawElements(GL_TRIANGLES, d.mesh->indexCount, d.mesh->indexType, nullptr);
        ++stats.meshDrawCalls;
        ++stats.drawCalls;
    }
    // Particles expect culling off, and the mask must be on again for whatever writes or clears
    // depth next.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    // Particles come after the meshes, so they are tested against the scene's finished depth and
    // blend over its colours.
    DrawParticles(world, *camera, viewProj);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    // Covers gathering, uploads, shadows, meshes and particles. The overlay is drawn afterwards in
    // EndFrame and is not included.
    stats.submissionMs = ThreadCpuMs() - startedCpu;
    stats.submissionWallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Draws the casters' depth from the light into the shadow map. It goes through the same drawItems
// as the main pass but ignores `visible`, so objects outside the view still cast.
void GlRenderService::DrawShadows(const Matrix4x4& lightViewProj) {
    int size = std::max(options.shadowMapSize, 64);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowBuffer);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(shadow.id);
    glUniformMatrix4fv(shadow.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    // Moves the stored depths slightly away from the light, more on steep surfaces, in addition to
    // the bias in kLitFragment. Both act against surfaces shadowing themselves.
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
                // Drops the side that the main pass shows: a material that culls its front faces
                // shows its back ones, so those are left out here.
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

// Draws each system with one instanced call, in the order the world lists them and without sorting
// by depth. The shared state is set up at the first system that has particles, so a frame without
// any changes no program.
void GlRenderService::DrawParticles(World& world, const Camera& camera, const Matrix4x4& viewProj) {
    bool prepared = false;
    for (Component* c : world.AllComponents()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* ps = dynamic_cast<ParticleSystem*>(c);
        if (!ps || ps->Particles().empty()) continue;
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
        // Billboards have soft, see-through edges and so leave depth alone. Cubes write it, so
        // that they cover one another properly.
        glDepthMask(billboard ? GL_FALSE : GL_TRUE);
        const Matrix4x4& local = ps->transform().localToWorldMatrix();
        instances.clear();
        for (const auto& p : ps->Particles()) {
            // Local particles are moved by the system's transform; world-space ones already are
            // where they belong. The size is passed on as it is in both cases, so the transform's
            // scale does not change it.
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
        // The soft round shape is for billboards without a texture; a texture brings its own
        // outline through its alpha.
        glUniform1i(particle.round, billboard && !(m && m->mainTexture) ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, TextureId(m ? m->mainTexture.get() : nullptr));
        glBindVertexArray(billboard ? quadVao : cubeVao);
        // Two triangles for the quad, twelve for the cube, matching the vertices built in Init.
        glDrawArraysInstanced(GL_TRIANGLES, 0, billboard ? 6 : 36,
                              static_cast<GLsizei>(ps->Particles().size()));
        ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws the commands in their order, later ones over earlier ones, with no depth test. It sets the
// state it needs itself, as it runs in EndFrame, apart from Render.
void GlRenderService::DrawOverlay() {
    if (overlay.Empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(ui.screen, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlay.Vertices().size() * sizeof(OverlayVertex)),
                 overlay.Vertices().data(), GL_STREAM_DRAW);
    // Lands in overlayEbo, which came with the vertex array bound above.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(overlay.Indices().size() * sizeof(std::uint32_t)),
                 overlay.Indices().data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const OverlayCommand& c : overlay.Commands()) {
        glBindTexture(GL_TEXTURE_2D, TextureId(c.texture));
        // With a buffer bound, the last argument is an offset in bytes: a firstIndex of 6 becomes
        // 6 * 4 = 24.
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.firstIndex) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void GlRenderService::EndFrame(World&) {
    SDL_GL_MakeCurrent(window, context);
    // The overlay goes in before any saving or presenting, so screenshots, recorded frames and the
    // window show the same picture. Clearing it afterwards lets the next frame start empty.
    DrawOverlay();
    overlay.Clear();
    if (!pendingScreenshot.empty()) {
        SaveScreenshot(pendingScreenshot);
        pendingScreenshot.clear();
    }
    // The lower limit of 1 avoids a remainder by zero. File numbers count the saved pictures, not
    // the frames: with recordEvery 3, frames 0, 3 and 6 become 00000, 00001 and 00002.
    if (!options.recordDirectory.empty() && Time::frameCount % std::max(options.recordEvery, 1) == 0) {
        std::error_code ec;
        std::filesystem::create_directories(options.recordDirectory, ec);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", recordIndex++);
        SaveScreenshot((std::filesystem::path(options.recordDirectory) / name).string());
    }
    if (options.backend == RenderBackend::Window) {
        // Framebuffer 0 is the window's own. Source and target have the same size, so the copy is
        // one to one and needs no filtering.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, pixelWidth, pixelHeight, 0, 0, pixelWidth, pixelHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        SDL_GL_SwapWindow(window);
    }
    if (frameNumber % 120 == 0) Prune();
}

std::vector<std::uint8_t> GlRenderService::ReadPixels() {
    SDL_GL_MakeCurrent(window, context);
    // Four bytes per pixel with no padding between rows, 540 * 960 * 4 = 2073600 bytes for
    // instance. glReadPixels delivers the bottom row first.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Binds for reading and drawing alike, so later drawing goes to the picture and not to another
    // target.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    return pixels;
}

bool GlRenderService::SaveScreenshot(const std::string& path) {
    std::vector<std::uint8_t> pixels = ReadPixels();
    // Blending also changes the target's alpha, which would leave see-through patches in the file.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255; // the picture is opaque
    return WritePng(path, pixelWidth, pixelHeight, pixels, true);
}

} // namespace

// The caller gets either a working renderer or null with the reason in `error`. On failure the
// half-built service is destroyed on return, and its destructor handles every stage at which Init
// can stop.
std::unique_ptr<RenderService> CreateGlRenderService(const RenderOptions& options, std::string& error) {
    auto service = std::make_unique<GlRenderService>(options);
    if (!service->Init(error)) return nullptr;
    return service;
}

} // namespace engine::detail
