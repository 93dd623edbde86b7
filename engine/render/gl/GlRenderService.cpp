// The OpenGL renderer behind RenderService: SDL2 makes the window (or the offscreen EGL surface)
// and the context, GlApi.h brings the GL entry points and says what the target can do. This file holds the context, the frame's
// targets, the window's events and the order of the frame: gather and cull, the shadow pass
// (GlShadowPass), the lit and unlit meshes, particles (GlParticlePass), the overlay
// (GlOverlayPass). Shader programs, the GPU copies of meshes and of textures live in GlPrograms,
// GlMeshCache and GlTextureCache.
#include "engine/render/gl/GlRenderService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RequestedOutputs.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/GlDrawItem.h"
#include "engine/render/gl/GlMeshCache.h"
#include "engine/render/gl/GlOverlayPass.h"
#include "engine/render/gl/GlParticlePass.h"
#include "engine/render/gl/GlPrograms.h"
#include "engine/render/gl/GlShadowPass.h"
#include "engine/render/gl/GlTextureCache.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PngWriter.h"

#include <SDL.h>
#include "engine/render/gl/GlApi.h"
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <type_traits>

namespace engine::detail {

// The private headers spell GL's types as plain integers (GlTypes.h).
static_assert(std::is_same_v<GlName, GLuint> && std::is_same_v<GlLocation, GLint> &&
              std::is_same_v<GlEnum, GLenum> && std::is_same_v<GlCount, GLsizei>);

namespace {

/// One frustum plane: dot(normal, p) + d >= 0 inside.
using Plane = Vector4;

std::array<Plane, 6> FrustumPlanes(const Matrix4x4& m) {
    Matrix4x4 t = glm::transpose(m);
    std::array<Plane, 6> planes{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (Plane& p : planes) p /= glm::length(Vector3(p));
    return planes;
}

bool BoxVisible(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        Vector3 n(p);
        float r = glm::dot(glm::abs(n), b.extents);
        if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
}

/// Frames the driver may still be drawing while the next one is prepared.
constexpr long kFramesInFlight = 2;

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
    bool MakeTargets();
    void DestroyTargets();
    void Prune();
    void PumpEvents();
    void BoundFramesInFlight();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool desktopGl = true;
    GLuint frameBuffer = 0, colorBuffer = 0, depthBuffer = 0;
    GlPrograms programs;
    GlMeshCache meshes;
    GlTextureCache textures;
    GlShadowPass shadowPass;
    GlParticlePass particlePass;
    GlOverlayPass overlayPass;
    std::vector<DrawItem> drawItems;
    std::vector<PlatformEvent> events;
    /// One fence per frame still allowed to be drawing, the oldest at `frameNumber % size`.
    std::array<GLsync, kFramesInFlight> frameFences{};
    long frameNumber = 0;
    long lastPumpFrame = -1;
    bool eventsTaken = true;
    int recordIndex = 0;
    bool recordFailed = false; ///< a recorded frame could not be written: recording has stopped
    bool ready = false;
};

// ---------------------------------------------------------------------------------------------

bool GlRenderService::Init(std::string& error) {
    bool offscreen = options.backend == RenderBackend::Offscreen;
    if (offscreen) {
        // Must be chosen before SDL's video starts; a process renders either offscreen or in a window.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (!offscreen && options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!offscreen) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // Desktop GL 3.3 core first, GLES 3.0 second (phones, some embedded drivers).
    for (int attempt = 0; attempt < 2 && !context; ++attempt) {
        bool es = (attempt == 1) != options.preferGles;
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
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    desktopGl = gl::IsDesktopGl();
    if (!offscreen) {
        SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (w > 0 && h > 0) RenderService::Resize(w, h);
    }
    if (!programs.Compile(desktopGl, error)) return false;
    if (!MakeTargets()) {
        error = "framebuffer incomplete";
        return false;
    }

    // Shared geometry: a billboard quad and a cube for particles, the overlay's streaming buffers.
    particlePass.CreateGeometry();
    overlayPass.CreateBuffers();
    textures.CreateWhite();
    ready = true;
    return true;
}

GlRenderService::~GlRenderService() {
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    if (ready && !options.screenshotPath.empty() && !SaveScreenshot(options.screenshotPath))
        RequestedOutputs::Failed(options.screenshotPath);
    for (GLsync fence : frameFences)
        if (fence) glDeleteSync(fence);
    meshes.Release();
    textures.Release();
    DestroyTargets();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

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

    if (!shadowPass.HasMap()) {
        bool shadowOk = shadowPass.CreateMap(std::max(options.shadowMapSize, 64));
        ok = ok && shadowOk;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return ok;
}

void GlRenderService::DestroyTargets() {
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    frameBuffer = colorBuffer = depthBuffer = 0;
}

void GlRenderService::Resize(int width, int height) {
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
    SDL_GetWindowSize(window, &windowW, &windowH);
    float sx = windowW > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(windowW) : 1.0f;
    float sy = windowH > 0 ? static_cast<float>(pixelHeight) / static_cast<float>(windowH) : 1.0f;
    auto toScreen = [&](int x, int y) {
        return Vector2(static_cast<float>(x) * sx,
                       static_cast<float>(pixelHeight) - static_cast<float>(y) * sy);
    };
    auto button = [](Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : 2; };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            if (World* w = World::CurrentOrNull()) w->RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (World* w = World::CurrentOrNull()) w->RequestQuit();
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int w = 0, h = 0;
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

void GlRenderService::TakeEvents(std::vector<PlatformEvent>& out) {
    PumpEvents();
    out.insert(out.end(), events.begin(), events.end());
    events.clear();
    eventsTaken = true;
}

void GlRenderService::BeginFrame(World&) {
    ++frameNumber;
    PumpEvents();
}

// ---------------------------------------------------------------------------------------------
// Resources

void GlRenderService::Prune() {
    // GPU copies of meshes and textures nobody drew for a few seconds go: their owners are most likely gone.
    const long keep = 300;
    meshes.Prune(frameNumber, keep);
    textures.Prune(frameNumber, keep);
}

// ---------------------------------------------------------------------------------------------
// Drawing

/// The submission figure's clock: the thread's CPU time where the target has one, else none (0).
double SubmissionCpuMs() {
    return gl::Capabilities().threadCpuClock ? gl::ThreadCpuMs() : 0.0;
}

void GlRenderService::Render(World& world) {
    auto started = std::chrono::steady_clock::now();
    double startedCpu = SubmissionCpuMs();
    stats = RenderStats{};
    SDL_GL_MakeCurrent(window, context);

    Camera* camera = Camera::main();
    if (!camera) {
        for (Component* c : world.EnabledComponents())
            if (c && c->isActiveAndEnabled())
                if ((camera = c->As<Camera>())) break;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    Color sky = camera ? camera->backgroundColor : Color(0, 0, 0, 1);
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera) return;

    Matrix4x4 viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
    auto planes = FrustumPlanes(viewProj);
    Light* light = Light::Main();

    // Gather what is drawn this frame; the vector keeps its memory from frame to frame.
    drawItems.clear();
    bool anyCaster = false;
    Vector3 casterMin(std::numeric_limits<float>::max()), casterMax(-std::numeric_limits<float>::max());
    const Material* fallback = Material::DefaultLit().get();
    for (Component* c : world.EnabledComponents()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* r = c->As<MeshRenderer>();
        if (!r) continue;
        const auto* meshPtr = r->FindMesh();
        if (!meshPtr || (*meshPtr)->Indices().empty()) continue;
        DrawItem item{};
        item.renderer = r;
        item.material = r->material ? r->material.get() : fallback;
        item.mesh = meshes.Upload(**meshPtr, frameNumber, stats);
        item.model = &r->transform().localToWorldMatrix();
        item.bounds = r->bounds();
        item.visible =
            r->shadowCastingMode != ShadowCastingMode::ShadowsOnly && BoxVisible(planes, item.bounds);
        item.castsShadow = r->shadowCastingMode != ShadowCastingMode::Off;
        item.twoSidedShadow = r->shadowCastingMode == ShadowCastingMode::TwoSided ||
                              r->shadowCastingMode == ShadowCastingMode::ShadowsOnly ||
                              item.material->cull == CullMode::Off;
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
        shadows = GlShadowPass::FitLightBox(*camera, dir, casterMin, casterMax, lightViewProj);
        if (shadows)
            shadowPass.Draw(drawItems, programs.shadow, lightViewProj, std::max(options.shadowMapSize, 64),
                            stats);
    }

    // Main pass. The camera's view is mirrored (see Camera::worldToCameraMatrix), so front faces wind
    // clockwise on screen.
    glFrontFace(GL_CW);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowPass.MapTexture());
    glActiveTexture(GL_TEXTURE0);

    Vector3 lightDir = light ? glm::normalize(light->transform().forward()) : Vector3(0, -1, 0);
    Vector3 lightColor = light ? Vector3(light->color) * light->intensity : Vector3(0.0f);
    Vector3 ambient = light ? Vector3(ambientColor) : Vector3(1.0f);
    int shadowMode = shadows ? (light->shadows == LightShadows::Hard ? 1 : 2) : 0;
    float texel = 1.0f / static_cast<float>(std::max(options.shadowMapSize, 64));
    for (const GlProgram* p : {&programs.lit, &programs.unlit}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        if (p == &programs.lit) {
            glUniformMatrix4fv(p->lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
            glUniform3fv(p->lightDir, 1, glm::value_ptr(lightDir));
            glUniform3fv(p->lightColor, 1, glm::value_ptr(lightColor));
            glUniform3fv(p->ambient, 1, glm::value_ptr(ambient));
            glUniform1i(p->shadowMode, shadowMode);
            glUniform1f(p->shadowStrength, light ? light->shadowStrength : 0.0f);
            glUniform2f(p->shadowTexel, texel, texel);
        }
    }
    const GlProgram* current = nullptr;
    CullMode cull = CullMode::Off;
    glDisable(GL_CULL_FACE);
    bool blending = false;
    glDisable(GL_BLEND);
    bool mirroredWinding = false; // a mirrored object (negative scale) winds its front faces the other way
    for (const DrawItem& d : drawItems) {
        if (!d.visible) continue;
        const Material& m = *d.material;
        if (const bool mirrored = glm::determinant(glm::mat3(*d.model)) < 0.0f; mirrored != mirroredWinding) {
            glFrontFace(mirrored ? GL_CCW : GL_CW);
            mirroredWinding = mirrored;
        }
        const GlProgram* p = m.shader == "Lit" ? &programs.lit : &programs.unlit;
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
        glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(*d.model));
        glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(*d.model));
        glUniformMatrix3fv(p->normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4fv(p->color, 1, glm::value_ptr(m.color));
        glUniform1f(p->useVertexColor, m.useVertexColors ? 1.0f : 0.0f);
        if (p == &programs.lit)
            glUniform1i(p->shadowMode, (m.receiveShadows && d.renderer->receiveShadows) ? shadowMode : 0);
        else
            glBindTexture(GL_TEXTURE_2D, textures.Id(m.mainTexture.get(), frameNumber));
        GlMeshCache::Draw(*d.mesh, *p);
        ++stats.meshDrawCalls;
        ++stats.drawCalls;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CW);

    particlePass.Draw(world, *camera, viewProj, programs.particle, textures, frameNumber, stats);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    stats.submissionMs = SubmissionCpuMs() - startedCpu;
    stats.submissionWallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void GlRenderService::EndFrame(World&) {
    SDL_GL_MakeCurrent(window, context);
    overlayPass.Draw(overlay, programs.ui, textures, frameNumber, frameBuffer, pixelWidth, pixelHeight,
                     stats);
    overlay.Clear();
    if (!pendingScreenshot.empty()) {
        SaveScreenshot(pendingScreenshot);
        pendingScreenshot.clear();
    }
    if (!options.recordDirectory.empty() && !recordFailed && !gl::Capabilities().frameRecording) {
        Log::Error("Recording into " + options.recordDirectory + " is not available on this target");
        recordFailed = true;
        RequestedOutputs::Failed(options.recordDirectory);
    }
    if (!options.recordDirectory.empty() && !recordFailed &&
        Time::frameCount % std::max(options.recordEvery, 1) == 0) {
        std::error_code ec;
        std::filesystem::create_directories(options.recordDirectory, ec);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", recordIndex++);
        if (!SaveScreenshot((std::filesystem::path(options.recordDirectory) / name).string())) {
            // One error, not one a frame: the frames after it would fail alike.
            Log::Error("Recording into " + options.recordDirectory + " stopped");
            recordFailed = true;
            RequestedOutputs::Failed(options.recordDirectory);
        }
    }
    if (options.backend == RenderBackend::Window) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, pixelWidth, pixelHeight, 0, 0, pixelWidth, pixelHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        SDL_GL_SwapWindow(window);
    }
    BoundFramesInFlight();
    if (frameNumber % 120 == 0) Prune();
}

void GlRenderService::BoundFramesInFlight() {
    // The driver queues whole frames without limit when nothing waits for them (offscreen there is
    // no swap, and a software rasterizer on few cores falls behind): every queued frame holds its
    // binned geometry, hundreds of MB for a big voxel mesh. So the frames just submitted may still
    // be drawing while the next one is prepared, but the one before them must have finished.
    // Where no wait can block (WebGL2), the host hands frames over itself and bounds them.
    if (!gl::Capabilities().blockingFenceWait) return;
    GLsync& oldest = frameFences[static_cast<std::size_t>(frameNumber % kFramesInFlight)];
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (oldest) {
        gl::WaitForFence(oldest);
        glDeleteSync(oldest);
    }
    oldest = fence;
}

std::vector<std::uint8_t> GlRenderService::ReadPixels() {
    SDL_GL_MakeCurrent(window, context);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    return pixels;
}

bool GlRenderService::SaveScreenshot(const std::string& path) {
    std::vector<std::uint8_t> pixels = ReadPixels();
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255; // the picture is opaque
    return WritePng(path, pixelWidth, pixelHeight, pixels, true);
}

} // namespace

std::unique_ptr<RenderService> CreateGlRenderService(const RenderOptions& options, std::string& error) {
    auto service = std::make_unique<GlRenderService>(options);
    if (!service->Init(error)) return nullptr;
    return service;
}

bool GlHasDisplay() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool real = driver && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

} // namespace engine::detail
