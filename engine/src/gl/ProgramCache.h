// GLSL programs for the renderers, one variant per combination of lighting
// place, two-sided lighting, texture, fog mode and flat shading, compiled on
// first use and kept for the context's life.
#pragma once

#include <cstdint>
#include <map>

#include "gl/GlApi.h"

namespace q3::gl {

enum class Lighting : uint32_t {
    kNone = 0,      // unlit: the colours as given
    kVertex = 1,    // per vertex, from the vertex normals
    kFragment = 2,  // per pixel from the face normal (meshes without normals)
    kPixel = 3,     // per pixel from the interpolated vertex normals
};

struct ProgramKey {
    Lighting lighting = Lighting::kNone;
    bool twoSided = false;   // back faces lit with reversed normals
    bool textured = false;
    uint32_t fogMode = 0;    // 0 none, 1 linear, 2 exponential, 3 exponential squared
    bool flat = false;       // one colour per triangle (its last vertex's)
    uint32_t directional = 0;  // directional lights given as uniforms (up to 4)
    uint32_t points = 0;       // point lights given as uniforms (up to 4)
    bool table = false;        // every light from the light table instead
    uint32_t Bits() const {
        return uint32_t(lighting) | (twoSided << 2) | (textured << 3) | (fogMode << 4) | (flat << 6) |
               (directional << 7) | (points << 10) | (table << 13);
    }
};

// Vertex attribute slots, bound before linking.
enum Attribute : GLuint { kPosition = 0, kNormal = 1, kColor = 2, kUV = 3 };

// Texture units: the surface texture and the pass's light table.
constexpr GLint kTextureUnit = 0;
constexpr GLint kLightUnit = 1;
// Lights per row of the light table (two texels each).
constexpr int kLightsPerRow = 1024;

struct Program {
    GLuint id = 0;
    GLint clip = -1, model = -1, normalMatrix = -1, eyeDepth = -1;
    GLint lights = -1, lightCount = -1, ambient = -1;
    GLint toLight = -1, directionalColor = -1, pointLocation = -1, pointColor = -1;
    GLint alpha = -1, texture = -1, uvTransform = -1, fogColor = -1, fogParams = -1;
};

class ProgramCache {
public:
    explicit ProgramCache(const GlApi& api) : api_(api) {}
    // The program for key, or null when it does not compile.
    const Program* Get(const ProgramKey& key);
    void Release();

private:
    const GlApi& api_;
    std::map<uint32_t, Program> programs_;  // id 0: failed to build
};

}  // namespace q3::gl
