// The OpenGL rendering pass: every geometry the view submits is drawn
// straight from the MeshView's arrays (client-side vertex arrays, no copy)
// into a framebuffer the size of the draw context's area (or of one tile of
// a big area); Finish copies the pixels into the draw context's target. RenderPass.cpp starts and finishes
// passes, PassDraw.cpp draws lines, points and markers and holds what every
// draw shares, PassTriangles.cpp draws triangles in named stages, and
// PassTransparent.cpp keeps transparent triangles for the pass's end.
#pragma once

#include <cmath>
#include <vector>

#include "core/Engine.h"
#include "gl/DrawContext.h"
#include "gl/Framebuffer.h"
#include "gl/GlContext.h"
#include "gl/PassLights.h"
#include "gl/ProgramCache.h"
#include "render/RenderPass.h"

namespace q3::gl {

// Row-vector product a x b (apply a, then b).
inline TQ3Matrix4x4 Multiply(const TQ3Matrix4x4& a, const TQ3Matrix4x4& b) {
    TQ3Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.value[i][j] = a.value[i][0] * b.value[0][j] + a.value[i][1] * b.value[1][j] +
                            a.value[i][2] * b.value[2][j] + a.value[i][3] * b.value[3][j];
    return r;
}

// The inverse of the upper 3 x 3 of m (row-major); false when singular.
inline bool Invert3(const TQ3Matrix4x4& m, float inv[9]) {
    const auto& v = m.value;
    const float c00 = v[1][1] * v[2][2] - v[1][2] * v[2][1];
    const float c01 = v[1][2] * v[2][0] - v[1][0] * v[2][2];
    const float c02 = v[1][0] * v[2][1] - v[1][1] * v[2][0];
    const float det = v[0][0] * c00 + v[0][1] * c01 + v[0][2] * c02;
    if (!(std::fabs(det) > 1e-30f) || !std::isfinite(det)) return false;
    const float k = 1.0f / det;
    inv[0] = c00 * k;
    inv[1] = (v[0][2] * v[2][1] - v[0][1] * v[2][2]) * k;
    inv[2] = (v[0][1] * v[1][2] - v[0][2] * v[1][1]) * k;
    inv[3] = c01 * k;
    inv[4] = (v[0][0] * v[2][2] - v[0][2] * v[2][0]) * k;
    inv[5] = (v[0][2] * v[1][0] - v[0][0] * v[1][2]) * k;
    inv[6] = c02 * k;
    inv[7] = (v[0][1] * v[2][0] - v[0][0] * v[2][1]) * k;
    inv[8] = (v[0][0] * v[1][1] - v[0][1] * v[1][0]) * k;
    return true;
}

inline float Determinant3(const TQ3Matrix4x4& m) {
    const auto& v = m.value;
    return v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
}

// How a mesh's triangles are drawn, chosen once per draw from the state and
// the arrays the mesh has.
struct TriangleLook {
    bool lit = false, flat = false, filled = false;
    bool triangleNormals = false;   // lit from the triangles' own normals
    bool triangleColors = false;    // coloured by the triangles' own colours
    const TQ3ColorRGB* vertexColors = nullptr;  // null when the state's colour wins
    bool outline = false;           // edges only, hiding those inside flat faces
    bool expand = false;            // every triangle needs vertices of its own
    bool shaders = false;           // triangles carry surface shaders of their own
    // Triangles marked highlighted one by one take the highlight's colour
    // and shader; the others keep theirs, the state's colour at least.
    const TQ3Switch* highlights = nullptr;
    bool highlightColored = false;
    TQ3ColorRGB highlightColor{}, diffuse{};
    TQ3ShaderObject highlightShader = 0;
    bool Highlighted(TQ3Uns32 triangle) const { return highlights && RawEnum(highlights[triangle]) == kQ3On; }
};

// The surface shader a triangle is drawn with: a highlighted one takes the
// highlight's, one without a shader of its own the state's.
inline TQ3ShaderObject TriangleShader(const TriangleLook& look, const DrawState& state, const MeshView& mesh,
                                      TQ3Uns32 triangle) {
    if (look.highlightShader && look.Highlighted(triangle)) return look.highlightShader;
    return mesh.triangleShaders && mesh.triangleShaders[triangle] ? mesh.triangleShaders[triangle]
                                                                  : state.surfaceShader;
}

// The colour corner `point` of a triangle shows: a highlight's, the
// triangle's own, the vertex's, or else the fallback.
inline TQ3ColorRGB CornerColor(const TriangleLook& look, const MeshView& mesh, TQ3Uns32 triangle, TQ3Uns32 point,
                               const TQ3ColorRGB& fallback) {
    if (look.highlightColored && look.Highlighted(triangle)) return look.highlightColor;
    if (look.triangleColors) return mesh.triangleColors[triangle];
    if (look.vertexColors) return look.vertexColors[point];
    return fallback;
}

// The vertex arrays GL reads: the mesh's own, or the expanded copies.
struct TriangleArrays {
    const TQ3Point3D* points = nullptr;
    const TQ3Vector3D* normals = nullptr;
    const TQ3ColorRGB* colors = nullptr;
    const TQ3Param2D* uvs = nullptr;
};

// Triangles that share one surface shader: a run of the drawing order.
struct ShaderBatch {
    TQ3ShaderObject shader = 0;
    uint64_t first = 0, count = 0;  // in triangles
};

// Arrays for meshes whose per-triangle normals or colours, or outline edge
// flags, must reach the vertices: every triangle gets three vertices of its own.
struct Expanded {
    std::vector<TQ3Point3D> points;
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3ColorRGB> colors;
    std::vector<TQ3Param2D> uvs;
    std::vector<uint8_t> outline;    // per triangle corner: the edge to the next corner shows
    std::vector<GLboolean> edgeFlags;
    std::vector<TQ3Uns32> order;     // triangles by shader, when they carry shaders
    std::vector<TQ3Uns32> indices;   // the point indices in that order (unexpanded meshes)
};

// Transparent triangles wait for the end of the pass, when every opaque one
// is drawn: then they are drawn back to front. Each keeps its corners in
// world space, so triangles of many draws can be sorted together.
struct DeferredState {
    DrawState state;    // at the identity placement; its surface shader a reference of the pass's own
    TriangleLook look;  // without per-triangle highlights: those are in the corners' colours already
    bool ccw = true;    // the front's winding on the screen
    bool normals = false, uvs = false;
};
struct DeferredTriangle {
    float depth;       // of its centre, in view space: the larger, the farther
    uint32_t state;    // in Deferred::states
    uint64_t corner;   // its first corner in Deferred's arrays
};
struct Deferred {
    std::vector<DeferredState> states;
    std::vector<DeferredTriangle> triangles;
    std::vector<TQ3Point3D> points;  // three corners a triangle, in world space
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3ColorRGB> colors;
    std::vector<TQ3Param2D> uvs;
};

class GlRenderPass final : public RenderPass {
public:
    GlRenderPass(GlContext* gl, TQ3DrawContextObject target, bool wireframe)
        : gl_(gl), epoch_(gl->epoch), target_(target), wireframe_(wireframe) {}
    ~GlRenderPass() override;

    bool Start(DrawContext* target, const TQ3Matrix4x4& worldToFrustum, const TQ3Matrix4x4& worldToView,
               TQ3GroupObject lightGroup, TQ3Uns32 tile);
    void Draw(const DrawState& state, const MeshView& mesh) override;
    TQ3Status Finish() override;
    TQ3Uns32 Tiles() const override { return tiles_; }

private:
    void DrawMesh(const DrawState& state, const MeshView& mesh);
    void DrawTriangles(const DrawState& state, const MeshView& mesh);
    TriangleLook ChooseLook(const DrawState& state, const MeshView& mesh) const;
    void OrderByShader(const TriangleLook& look, const DrawState& state, const MeshView& mesh,
                       std::vector<ShaderBatch>* batches);
    TriangleArrays ExpandVertices(const TriangleLook& look, const MeshView& mesh);
    void ChooseTriangleHighlights(const DrawState& state, const MeshView& mesh, TriangleLook* look) const;
    const Program* ChooseProgram(const TriangleLook& look, const TriangleArrays& arrays, TQ3ShaderObject shader,
                                 const DrawState& state, ProgramKey* key);
    void SetTriangleState(const TriangleLook& look, const ProgramKey& key, const DrawState& state);
    void BindTriangleArrays(const TriangleLook& look, const ProgramKey& key, const TriangleArrays& arrays,
                            const DrawState& state);
    void DrawBatch(const TriangleLook& look, const ShaderBatch& batch, const MeshView& mesh);
    void ResetTriangleState(const TriangleLook& look);

    bool Defers(const TriangleLook& look, const DrawState& state) const;
    void DeferTriangles(const TriangleLook& look, const DrawState& state, const MeshView& mesh);
    void DrawDeferred();
    void ReleaseDeferred();

    void DrawLinesAndPoints(const DrawState& state, const MeshView& mesh);
    void DrawMarkerImages(const DrawState& state, const MeshView& mesh);
    const Program* Use(const ProgramKey& key, const DrawState& state);
    void Bind();

    GlContext* gl_;
    uint64_t epoch_;
    TQ3DrawContextObject target_;
    bool wireframe_;
    PixelRect area_;   // the whole picture, in target pixels
    PixelRect tile_;   // the part of it this pass draws (all of it, mostly)
    TQ3Uns32 tiles_ = 1;
    Framebuffer framebuffer_;
    GLuint lightTexture_ = 0;
    PassLights lights_;
    TQ3Matrix4x4 worldToClip_;   // world to GL clip space of the tile
    TQ3Matrix4x4 wholeToClip_;   // world to GL clip space of the whole picture
    float eyeDepth_[4] = {0, 0, 0, 0};
    Expanded expanded_;
    std::vector<ShaderBatch> batches_;
    Deferred deferred_;
};

// The depth range and the buffers a state lets geometry write, and back to
// the defaults after the draw.
void ApplyWrites(const DrawState& state);
void ResetWrites();

// The program's fog mode for a state (0: none).
uint32_t FogMode(const DrawState& state);
// Draws count primitives of perPrimitive indices in slices GL's signed counts can hold.
void DrawIndexed(GLenum mode, uint32_t perPrimitive, uint64_t count, const TQ3Uns32* indices);

}  // namespace q3::gl
