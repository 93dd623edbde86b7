/*
 * Holds the GLSL sources of the renderer's five programs and turns them into linked programs whose
 * uniforms can be set. CompileProgram joins a version header to each source, compiles the two
 * stages and links them; Locate then looks up the uniforms by name and ties the samplers to fixed
 * texture units. GlPrograms::Compile does the first step for all five before it starts the second.
 * A GL context must be current throughout, and desktopGl must match its kind, because it selects
 * the GLSL version.
 */
#include "engine/render/gl/GlPrograms.h"

#include "engine/render/gl/GlApi.h"

namespace engine::detail {

namespace {

// ---------------------------------------------------------------------------------------------
// Shaders. The version line is prepended at compile time.

// A mesh comes in one of two vertex layouts (GlMeshCache). Full: float position, normal, colour
// and UV. Packed: whole-step positions from uPosOffset, a code in aNormal.x (bits 0-2 the axis
// normal, 6 for none; bits 3 and 4 the UV corner), RGBA8 colour whose alpha is scaled by
// uAlphaScale. Both give the shaders the same values for a mesh that packs.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uPosOffset;
uniform int uPackedVertex;
uniform float uAlphaScale;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
out vec4 vShadow;
const vec3 kAxisNormals[7] = vec3[7](vec3(1.0, 0.0, 0.0), vec3(-1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0),
                                     vec3(0.0, -1.0, 0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, -1.0),
                                     vec3(0.0));
void main() {
    vec3 normal = aNormal;
    vec2 uv = aUV;
    if (uPackedVertex == 1) {
        int code = int(aNormal.x);
        normal = kAxisNormals[min(code & 7, 6)];
        uv = vec2(float((code >> 3) & 1), float((code >> 4) & 1));
    }
    vec4 world = uModel * vec4(aPos + uPosOffset, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMat * normal;
    vColor = vec4(aColor.rgb, aColor.a * uAlphaScale);
    vUV = uv;
    vShadow = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// A point outside the light box in x or y stays fully lit. The depth bias grows as the light
// grazes the surface: 0.0015 when ndl is 1, 0.002 at 0.5, close to 0.004 near 0. Clamping depth to
// 0.9995 first keeps points past the far end of the box from comparing as shadowed against an
// empty map. Mode 1 takes one lookup, a higher mode averages 3 by 3. Strength fades the result:
// fully shadowed at strength 0.6 leaves 0.4 of the direct light, and ambient is untouched.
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

// Paired with kLitVertex, so its inputs repeat that shader's outputs although only colour and UV
// are read. With uUseVertexColor at 0 the mix yields white and the vertex colour drops out.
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

// Adds uPosOffset just as kLitVertex does; without it a packed mesh would cast its shadow from the
// wrong place. Normals and UVs are not read, so the packed code needs no unpacking here.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
uniform vec3 uPosOffset;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPos + uPosOffset, 1.0)); }
)";

// Depth comes from rasterization, so the constant colour carries no information. The stage is
// still needed because a GLES program does not link without a fragment shader.
const char* kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// iPosSize holds the centre in xyz and the scale in w. A billboard spreads the corner along the
// camera's right and up vectors and ignores aPos.z: a corner at x 0.5 with scale 2 lands 1 unit to
// the right. Otherwise the mesh keeps its world axes and gets a fixed shade from 0.7 to 1.0 for
// unit normals, independent of the scene's light.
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

// A round particle is solid up to 0.35 from the UV centre, half faded at 0.425 and gone at 0.5,
// which clears the corners of the quad. Discarded fragments write neither colour nor depth.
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

// Positions are in pixels with the origin at the bottom left: on a screen 800 wide, x 0, 400 and
// 800 map to -1, 0 and 1. Locations 1 and 2 are UV and colour here, unlike the mesh layout.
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

const char* kOverlayFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUV); }
)";

/// Whether a shader compiled (`program` false) or a program linked; if not, `error` holds GL's log.
bool Succeeded(GLuint id, bool program, std::string& error) {
    GLint ok = 0;
    program ? glGetProgramiv(id, GL_LINK_STATUS, &ok) : glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    // Zero-filled so that it is a valid empty string even if GL writes nothing; a longer log is
    // cut to fit.
    char log[2048] = {};
    program ? glGetProgramInfoLog(id, sizeof log, nullptr, log) : glGetShaderInfoLog(id, sizeof log, nullptr, log);
    error = std::string(program ? "link: " : "shader: ") + log;
    return false;
}

// Returns 0 on failure, with the reason in error.
GLuint CompileProgram(bool desktopGl, const char* vertex, const char* fragment, std::string& error) {
    // GLSL wants the version line ahead of the rest, hence a separate first string. The ES
    // fragment stage has no default precision for float or sampler2DShadow, so both are declared.
    const char* header = desktopGl
                             ? "#version 330 core\n"
                             : "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
    auto stage = [&](GLenum kind, const char* body) -> GLuint {
        GLuint s = glCreateShader(kind);
        const char* parts[] = {header, body};
        glShaderSource(s, 2, parts, nullptr);
        glCompileShader(s);
        if (!Succeeded(s, false, error)) {
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = stage(GL_VERTEX_SHADER, vertex);
    // Skipped when the vertex stage failed, so that error keeps the vertex log.
    GLuint fs = vs ? stage(GL_FRAGMENT_SHADER, fragment) : 0;
    if (!vs || !fs) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here and goes away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!Succeeded(p, true, error)) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Uniforms the linker removed as unused also come back as -1, and GL silently ignores a set to -1.
GlProgram Locate(GLuint id) {
    GlProgram p;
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
    p.posOffset = at("uPosOffset");
    p.packedVertex = at("uPackedVertex");
    p.alphaScale = at("uAlphaScale");
    // glUniform1i writes to the program in use, so this must come before the sampler units are
    // set. The program stays in use on return.
    glUseProgram(id);
    // The units must match the ones Render binds: the shadow map on 1, colour textures on 0. The
    // values stay with the program, so no pass has to repeat them.
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
    if (p.texture >= 0) glUniform1i(p.texture, 0);
    return p;
}

} // namespace

bool GlPrograms::Compile(bool desktopGl, std::string& error) {
    // All five are tried before any is checked, so after several failures error describes the last
    // one. The order must match the Locate calls below.
    GLuint ids[5] = {CompileProgram(desktopGl, kLitVertex, kLitFragment, error),
                     CompileProgram(desktopGl, kLitVertex, kUnlitFragment, error),
                     CompileProgram(desktopGl, kShadowVertex, kShadowFragment, error),
                     CompileProgram(desktopGl, kParticleVertex, kParticleFragment, error),
                     CompileProgram(desktopGl, kOverlayVertex, kOverlayFragment, error)};
    for (GLuint id : ids)
        if (!id) return false;
    // Reached only when all five linked, so a failed call leaves the members as they were.
    lit = Locate(ids[0]);
    unlit = Locate(ids[1]);
    shadow = Locate(ids[2]);
    particle = Locate(ids[3]);
    ui = Locate(ids[4]);
    return true;
}

} // namespace engine::detail
