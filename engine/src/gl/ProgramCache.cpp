/*
 * Builds shader programs on demand, one for each combination of drawing features, and keeps them
 * under the key's bits. Get puts each stage together from a header of defines, the light sum if
 * the key is lit, and the stage's own text; the defines then pick the uniforms, varyings and steps
 * that take part. Both stages get the same header, and a varying must stay under the same
 * condition in both texts or the program won't link. Locations and sampler units are settled once
 * after linking, while the other uniforms are left to the code that draws.
 */
#include "gl/ProgramCache.h"

#include <string>

namespace q3::gl {

namespace {

// Shared by both stages: the light sum at world point P with unit normal N.
// Ambient light comes summed; a few lights come as uniforms, any number
// through the light table.
const char* kIlluminate = R"(
uniform vec3 uAmbient;
#if DIRECTIONAL > 0
uniform vec3 uToLight[DIRECTIONAL];
uniform vec3 uDirectionalColor[DIRECTIONAL];
#endif
#if POINTS > 0
uniform vec3 uPointLocation[POINTS];
uniform vec4 uPointColor[POINTS];
#endif
#if TABLE
uniform sampler2D uLights;
uniform int uLightCount;
#endif
float Attenuation(float code, float inverseDistance) {
    return code < 0.5 ? 1.0 : code < 1.5 ? inverseDistance : inverseDistance * inverseDistance;
}
vec3 Illuminate(vec3 P, vec3 N) {
    vec3 sum = uAmbient;
#if DIRECTIONAL > 0
    for (int i = 0; i < DIRECTIONAL; ++i) sum += uDirectionalColor[i] * max(dot(N, uToLight[i]), 0.0);
#endif
#if POINTS > 0
    for (int i = 0; i < POINTS; ++i) {
        vec3 d = uPointLocation[i] - P;
        float inverseDistance = 1.0 / max(length(d), 1e-6);
        float k = Attenuation(uPointColor[i].w, inverseDistance) * max(dot(N, d * inverseDistance), 0.0);
        sum += uPointColor[i].rgb * k;
    }
#endif
#if TABLE
    // Each light is two texels: (direction it travels, 0) or (location, 1),
    // and (colour times brightness, attenuation code).
    for (int i = 0; i < uLightCount; ++i) {
        ivec2 at = ivec2((i % LIGHTS_PER_ROW) * 2, i / LIGHTS_PER_ROW);
        vec4 a = texelFetch(uLights, at, 0);
        vec4 b = texelFetch(uLights, at + ivec2(1, 0), 0);
        vec3 L = -a.xyz;
        float k = 1.0;
        if (a.w > 0.5) {
            vec3 d = a.xyz - P;
            float inverseDistance = 1.0 / max(length(d), 1e-6);
            L = d * inverseDistance;
            k = Attenuation(b.w, inverseDistance);
        }
        sum += b.rgb * (k * max(dot(N, L), 0.0));
    }
#endif
    return sum;
}
)";

// LIGHTING decides what is handed on: 1 lights here and sends the result, 2 sends the world
// position, 3 adds the normal. With a texture the light travels alone, as the texel is known only
// per fragment. A normal of zero length stays zero, so only ambient light reaches that vertex
// instead of NaN. The normal matrix may scale, hence the division by the length after it.
const char* kVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec3 aColor;
in vec2 aUV;
uniform mat4 uClip;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uEyeDepth;
// Lit per vertex without a texture, the colour is complete at the vertex:
// one varying fewer for every triangle.
#define PREMULTIPLIED (LIGHTING == 1 && !TEXTURED)
#if !PREMULTIPLIED
FLAT out vec3 vColor;
#endif
#if LIGHTING == 1
FLAT out vec3 vFront;
#if TWO_SIDED
FLAT out vec3 vBack;
#endif
#endif
#if LIGHTING >= 2
out vec3 vWorld;
#endif
#if LIGHTING == 3
out vec3 vNormal;
#endif
#if TEXTURED
uniform mat3 uUVTransform;
out vec2 vUV;
#endif
#if FOG
out float vDepth;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uClip * vec4(aPosition, 1.0);
#if !PREMULTIPLIED
    vColor = aColor;
#endif
#if LIGHTING == 1
    vec3 n = uNormalMatrix * aNormal;
    float len = length(n);
    vec3 N = len > 0.0 ? n / len : vec3(0.0);
#if PREMULTIPLIED
    vFront = min(aColor * Illuminate(world.xyz, N), vec3(1.0));
#else
    vFront = Illuminate(world.xyz, N);
#endif
#if TWO_SIDED
#if PREMULTIPLIED
    vBack = min(aColor * Illuminate(world.xyz, -N), vec3(1.0));
#else
    vBack = Illuminate(world.xyz, -N);
#endif
#endif
#endif
#if LIGHTING >= 2
    vWorld = world.xyz;
#endif
#if LIGHTING == 3
    vNormal = uNormalMatrix * aNormal;
#endif
#if TEXTURED
    // v runs up the picture; texture rows run down from row 0 at the top.
    vec2 uv = (uUVTransform * vec3(aUV, 1.0)).xy;
    vUV = vec2(uv.x, 1.0 - uv.y);
#endif
#if FOG
    vDepth = dot(world, uEyeDepth);
#endif
}
)";

// A texture replaces the vertex colour instead of tinting it, and nearly clear texels are
// discarded so that they write no depth either. Screen derivatives give a normal that already
// faces the viewer, so LIGHTING 2 turns it on back faces only when lighting is one-sided; LIGHTING
// 3 has the mesh's normal and turns it only when two-sided. Fog comes after the light is clamped,
// and f is the share of surface colour kept: linear fog from 10 to 30 at depth 15 gives (30 - 15)
// / 20 = 0.75.
const char* kFragment = R"(
#define PREMULTIPLIED (LIGHTING == 1 && !TEXTURED)
#if !PREMULTIPLIED
FLAT in vec3 vColor;
#endif
#if LIGHTING == 1
FLAT in vec3 vFront;
#if TWO_SIDED
FLAT in vec3 vBack;
#endif
#endif
#if LIGHTING >= 2
in vec3 vWorld;
#endif
#if LIGHTING == 3
in vec3 vNormal;
#endif
#if TEXTURED
in vec2 vUV;
uniform sampler2D uTexture;
#endif
#if FOG
in float vDepth;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
#endif
uniform float uAlpha;
out vec4 fragColor;
void main() {
#if PREMULTIPLIED
    vec3 base = vec3(1.0);
#else
    vec3 base = vColor;
#endif
    float alpha = uAlpha;
#if TEXTURED
    vec4 t = texture(uTexture, vUV);
    base = t.rgb;
    alpha *= t.a;
    if (alpha < 0.002) discard;
#endif
#if LIGHTING == 1
#if TWO_SIDED
    vec3 light = gl_FrontFacing ? vFront : vBack;
#else
    vec3 light = vFront;
#endif
#elif LIGHTING == 2
    // The face normal from the surface's screen derivatives points at the
    // viewer; a back face's own normal points away.
    vec3 c = cross(dFdx(vWorld), dFdy(vWorld));
    float len = length(c);
    vec3 N = len > 0.0 ? c / len : vec3(0.0);
    if (!gl_FrontFacing && !bool(TWO_SIDED)) N = -N;
    vec3 light = Illuminate(vWorld, N);
#elif LIGHTING == 3
    float len = length(vNormal);
    vec3 N = len > 0.0 ? vNormal / len : vec3(0.0);
    if (!gl_FrontFacing && bool(TWO_SIDED)) N = -N;
    vec3 light = Illuminate(vWorld, N);
#else
    vec3 light = vec3(1.0);
#endif
    vec3 rgb = min(base * light, vec3(1.0));
#if FOG
    float f;
#if FOG == 1
    f = (uFogParams.y - vDepth) / max(uFogParams.y - uFogParams.x, 1e-6);
#elif FOG == 2
    f = exp(-uFogParams.z * vDepth);
#else
    f = exp(-(uFogParams.z * vDepth) * (uFogParams.z * vDepth));
#endif
    rgb = mix(uFogColor, rgb, clamp(f, 0.0, 1.0));
#endif
    fragColor = vec4(rgb, alpha);
}
)";

// Every define is written, even as 0, because the texts compare them by value. LIGHTING is the
// enum's own number, so reordering Lighting would silently pick other branches. Two directional
// lights and one point light give DIRECTIONAL 2 and POINTS 1, which size the uniform arrays; at 0
// the array is left out, since GLSL allows none of size zero.
std::string Header(const ProgramKey& key) {
    // GLSL accepts only blanks and comments before the version line, so it must stay first.
    std::string h = "#version 330\n";
    h += "#define LIGHTING " + std::to_string(uint32_t(key.lighting)) + "\n";
    h += "#define TWO_SIDED " + std::to_string(key.twoSided ? 1 : 0) + "\n";
    h += "#define TEXTURED " + std::to_string(key.textured ? 1 : 0) + "\n";
    h += "#define FOG " + std::to_string(key.fogMode) + "\n";
    // As flat, colours and vertex lighting take one vertex's value across the triangle; left
    // empty, the same declarations interpolate.
    h += std::string("#define FLAT ") + (key.flat ? "flat" : "") + "\n";
    // The same constant lays out the rows in BuildTable, so the shader's row and column land on
    // the right texels.
    h += "#define LIGHTS_PER_ROW " + std::to_string(kLightsPerRow) + "\n";
    h += "#define DIRECTIONAL " + std::to_string(key.directional) + "\n";
    h += "#define POINTS " + std::to_string(key.points) + "\n";
    h += "#define TABLE " + std::to_string(key.table ? 1 : 0) + "\n";
    return h;
}

// Returns a shader the caller must delete, or 0 after deleting one that failed to compile.
GLuint Compile(const GlApi& gl, GLenum stage, const std::string& source) {
    GLuint shader = gl.CreateShader(stage);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Returns null when the program can't be built. A cached program is returned without being made
// current, so the caller has to bind it.
const Program* ProgramCache::Get(const ProgramKey& key) {
    auto found = programs_.find(key.Bits());
    if (found != programs_.end()) return found->second.id ? &found->second : nullptr;

    // The entry is made before compiling and its id is set only after a good link. A failed key
    // therefore stays cached without a program, and later calls return null at once instead of
    // compiling again for each draw.
    Program& p = programs_[key.Bits()];
    const std::string header = Header(key);
    const bool lit = key.lighting != Lighting::kNone;
    GLuint vs = Compile(api_, GL_VERTEX_SHADER, header + (lit ? kIlluminate : "") + kVertex);
    GLuint fs = Compile(api_, GL_FRAGMENT_SHADER, header + (lit ? kIlluminate : "") + kFragment);
    // One stage may have compiled although the other failed, so each is checked before it is
    // deleted.
    if (!vs || !fs) {
        if (vs) api_.DeleteShader(vs);
        if (fs) api_.DeleteShader(fs);
        return nullptr;
    }
    GLuint id = api_.CreateProgram();
    api_.AttachShader(id, vs);
    api_.AttachShader(id, fs);
    // Locations take effect at the link, so they are bound before it. Fixed numbers let the vertex
    // arrays be set up the same way for every program; binding a name that a variant leaves out is
    // harmless.
    api_.BindAttribLocation(id, kPosition, "aPosition");
    api_.BindAttribLocation(id, kNormal, "aNormal");
    api_.BindAttribLocation(id, kColor, "aColor");
    api_.BindAttribLocation(id, kUV, "aUV");
    api_.LinkProgram(id);
    // An attached shader is only marked here and goes away with its program, so this is right
    // whether or not the link succeeded.
    api_.DeleteShader(vs);
    api_.DeleteShader(fs);
    GLint ok = GL_FALSE;
    api_.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        api_.DeleteProgram(id);
        return nullptr;
    }
    p.id = id;
    // A uniform that this variant leaves out gets location -1, which is why ChooseProgram tests
    // uvTransform before setting it.
    p.clip = api_.GetUniformLocation(id, "uClip");
    p.model = api_.GetUniformLocation(id, "uModel");
    p.normalMatrix = api_.GetUniformLocation(id, "uNormalMatrix");
    p.eyeDepth = api_.GetUniformLocation(id, "uEyeDepth");
    p.lights = api_.GetUniformLocation(id, "uLights");
    p.lightCount = api_.GetUniformLocation(id, "uLightCount");
    p.ambient = api_.GetUniformLocation(id, "uAmbient");
    p.toLight = api_.GetUniformLocation(id, "uToLight");
    p.directionalColor = api_.GetUniformLocation(id, "uDirectionalColor");
    p.pointLocation = api_.GetUniformLocation(id, "uPointLocation");
    p.pointColor = api_.GetUniformLocation(id, "uPointColor");
    p.alpha = api_.GetUniformLocation(id, "uAlpha");
    p.texture = api_.GetUniformLocation(id, "uTexture");
    p.uvTransform = api_.GetUniformLocation(id, "uUVTransform");
    p.fogColor = api_.GetUniformLocation(id, "uFogColor");
    p.fogParams = api_.GetUniformLocation(id, "uFogParams");
    // Sampler units belong to the program and glUniform acts on the current one, so it is bound
    // first. They keep their values, so once is enough; the new program stays bound on return.
    api_.UseProgram(id);
    if (p.lights >= 0) api_.Uniform1i(p.lights, kLightUnit);
    if (p.texture >= 0) api_.Uniform1i(p.texture, kTextureUnit);
    return &p;
}

// Needs the GL context that owns the programs to be current. Pointers handed out by Get are
// invalid afterwards, and failed keys are forgotten too, so a later Get compiles them afresh.
void ProgramCache::Release() {
    for (auto& [bits, program] : programs_)
        if (program.id) api_.DeleteProgram(program.id);
    programs_.clear();
}

}  // namespace q3::gl
