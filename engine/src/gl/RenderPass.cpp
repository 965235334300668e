// The OpenGL rendering pass: every geometry the view submits is drawn
// straight from the MeshView's arrays (client-side vertex arrays, no copy)
// into a framebuffer the size of the draw context's area; Finish copies the
// pixels into the draw context's target.
#include "render/RenderPass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "core/Object.h"
#include "gl/DrawContext.h"
#include "gl/GlContext.h"
#include "gl/Outline.h"
#include "gl/PassLights.h"
#include "gl/ProgramCache.h"
#include "gl/RawValue.h"
#include "gl/Renderer.h"
#include "gl/TextureCache.h"

namespace q3 {

namespace {

using gl::Attribute;
using gl::GlApi;
using gl::GlContext;
using gl::Lighting;

// Row-vector product a x b (apply a, then b).
TQ3Matrix4x4 Multiply(const TQ3Matrix4x4& a, const TQ3Matrix4x4& b) {
    TQ3Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.value[i][j] = a.value[i][0] * b.value[0][j] + a.value[i][1] * b.value[1][j] +
                            a.value[i][2] * b.value[2][j] + a.value[i][3] * b.value[3][j];
    return r;
}

// The inverse of the upper 3 x 3 of m (row-major); false when singular.
bool Invert3(const TQ3Matrix4x4& m, float inv[9]) {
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

float Determinant3(const TQ3Matrix4x4& m) {
    const auto& v = m.value;
    return v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
}

// Draws count primitives of perPrimitive indices in slices GL's signed counts can hold.
void DrawIndexed(GLenum mode, uint32_t perPrimitive, uint64_t count, const TQ3Uns32* indices) {
    const uint64_t slice = (uint64_t(INT_MAX) / perPrimitive / 4);
    for (uint64_t first = 0; first < count; first += slice) {
        const uint64_t n = count - first < slice ? count - first : slice;
        glDrawElements(mode, GLsizei(n * perPrimitive), GL_UNSIGNED_INT, indices + first * perPrimitive);
    }
}

// Arrays for meshes whose per-triangle normals or colours must reach the
// vertices: every triangle gets three vertices of its own.
struct Expanded {
    std::vector<TQ3Point3D> points;
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3ColorRGB> colors;
    std::vector<TQ3Param2D> uvs;
    std::vector<uint8_t> outline;    // per triangle corner: the edge to the next corner shows
    std::vector<GLboolean> edgeFlags;
};

class GlRenderPass final : public RenderPass {
public:
    GlRenderPass(GlContext* gl, TQ3DrawContextObject target, bool wireframe)
        : gl_(gl), epoch_(gl->epoch), target_(target), wireframe_(wireframe) {}
    ~GlRenderPass() override;

    bool Start(gl::DrawContext* target, const TQ3Matrix4x4& worldToFrustum, const TQ3Matrix4x4& worldToView,
               TQ3GroupObject lightGroup);
    void Draw(const DrawState& state, const MeshView& mesh) override;
    TQ3Status Finish() override;

private:
    void DrawMesh(const DrawState& state, const MeshView& mesh);
    void DrawTriangles(const DrawState& state, const MeshView& mesh);
    void DrawLinesAndPoints(const DrawState& state, const MeshView& mesh);
    const gl::Program* Use(const gl::ProgramKey& key, const DrawState& state);
    void Bind();

    GlContext* gl_;
    uint64_t epoch_;
    TQ3DrawContextObject target_;
    bool wireframe_;
    gl::PixelRect area_;
    gl::Framebuffer framebuffer_;
    GLuint lightTexture_ = 0;
    gl::PassLights lights_;
    TQ3Matrix4x4 worldToClip_;   // world to GL clip space
    float eyeDepth_[4] = {0, 0, 0, 0};
    Expanded expanded_;
};

GlRenderPass::~GlRenderPass() {
    GlContext* gl = gl::LiveGlContext(epoch_);
    if (!gl) return;  // the context is gone, and every GL object with it
    if (lightTexture_) glDeleteTextures(1, &lightTexture_);
    if (framebuffer_.framebuffer) {
        gl->api.BindFramebuffer(GL_FRAMEBUFFER, 0);
        // Keep one framebuffer for the next pass; passes usually repeat a size.
        if (gl->spareFramebuffers.size() >= 2) {
            gl->spareFramebuffers.front().Destroy(gl->api);
            gl->spareFramebuffers.erase(gl->spareFramebuffers.begin());
        }
        gl->spareFramebuffers.push_back(framebuffer_);
    }
}

bool GlRenderPass::Start(gl::DrawContext* target, const TQ3Matrix4x4& worldToFrustum,
                         const TQ3Matrix4x4& worldToView, TQ3GroupObject lightGroup) {
    if (!target->RenderArea(&area_)) return false;
    const GlApi& api = gl_->api;

    auto& spares = gl_->spareFramebuffers;
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->width == area_.width && it->height == area_.height) {
            framebuffer_ = *it;
            spares.erase(it);
            break;
        }
    }
    if (!framebuffer_.framebuffer && !framebuffer_.Create(api, area_.width, area_.height)) {
        PostError(kQ3ErrorOutOfMemory);
        return false;
    }

    // Engine frustum z runs from 0 at hither to -1 at yon; GL wants -1 to 1.
    TQ3Matrix4x4 toGl{};
    toGl.value[0][0] = toGl.value[1][1] = toGl.value[3][3] = 1.0f;
    toGl.value[2][2] = -2.0f;
    toGl.value[3][2] = -1.0f;
    worldToClip_ = Multiply(worldToFrustum, toGl);
    for (int i = 0; i < 4; ++i) eyeDepth_[i] = -worldToView.value[i][2];

    gl::CollectLights(lightGroup, &lights_);
    if (lights_.useTable) {
        glGenTextures(1, &lightTexture_);
        glBindTexture(GL_TEXTURE_2D, lightTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(lights_.tableWidth), GLsizei(lights_.tableHeight), 0,
                     GL_RGBA, GL_FLOAT, lights_.table.data());
    }

    Bind();
    const TQ3DrawContextData& data = target->data;
    if (data.clearImageMethod == kQ3ClearMethodWithColor) {
        const TQ3ColorARGB& c = data.clearImageColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // No clearing: draw over what the target already shows.
        std::vector<uint8_t> rgba(size_t(area_.width) * area_.height * 4, 0);
        target->ReadPixels(area_, rgba.data());
        std::vector<uint8_t> flipped(rgba.size());
        const size_t row = size_t(area_.width) * 4;
        for (int32_t y = 0; y < area_.height; ++y)
            std::copy_n(&rgba[size_t(y) * row], row, &flipped[size_t(area_.height - 1 - y) * row]);
        glBindTexture(GL_TEXTURE_2D, framebuffer_.color);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area_.width, area_.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    return true;
}

// Passes may interleave (a capture inside another view's pass): every draw
// binds this pass's own framebuffer and lights.
void GlRenderPass::Bind() {
    gl_->api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_.framebuffer);
    glViewport(0, 0, area_.width, area_.height);
    gl_->api.ActiveTexture(GL_TEXTURE0 + gl::kLightUnit);
    glBindTexture(GL_TEXTURE_2D, lightTexture_);
    gl_->api.ActiveTexture(GL_TEXTURE0 + gl::kTextureUnit);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void GlRenderPass::Draw(const DrawState& state, const MeshView& mesh) {
    if (!gl::LiveGlContext(epoch_)) {
        PostError(kQ3ErrorNoGraphicsDevice);
        return;
    }
    try {
        DrawMesh(state, mesh);
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
    }
}

void GlRenderPass::DrawMesh(const DrawState& state, const MeshView& mesh) {
    if (mesh.numPoints == 0 || !mesh.points) return;
    Bind();
    // A mirroring transform turns the screen winding round.
    bool ccw = state.orientation != kQ3OrientationStyleClockwise;
    if (Determinant3(state.localToWorld) < 0.0f) ccw = !ccw;
    glFrontFace(ccw ? GL_CCW : GL_CW);

    if (mesh.numTriangles && mesh.triangles) DrawTriangles(state, mesh);
    if ((mesh.numLines && mesh.lines) || (mesh.numMarkers && mesh.markers)) DrawLinesAndPoints(state, mesh);
}

const gl::Program* GlRenderPass::Use(const gl::ProgramKey& key, const DrawState& state) {
    const gl::Program* p = gl_->programs->Get(key);
    if (!p) {
        PostError(kQ3ErrorNoGraphicsDevice);
        return nullptr;
    }
    const GlApi& api = gl_->api;
    api.UseProgram(p->id);
    const TQ3Matrix4x4 objectToClip = Multiply(state.localToWorld, worldToClip_);
    api.UniformMatrix4fv(p->clip, 1, GL_FALSE, &objectToClip.value[0][0]);
    api.UniformMatrix4fv(p->model, 1, GL_FALSE, &state.localToWorld.value[0][0]);
    float inverse[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    Invert3(state.localToWorld, inverse);
    // Normals go through the inverse transpose of the row-vector matrix, which
    // as a column-vector matrix is the plain inverse, given here row by row.
    if (p->normalMatrix >= 0) api.UniformMatrix3fv(p->normalMatrix, 1, GL_TRUE, inverse);
    if (p->eyeDepth >= 0) api.Uniform4f(p->eyeDepth, eyeDepth_[0], eyeDepth_[1], eyeDepth_[2], eyeDepth_[3]);
    if (p->lightCount >= 0) api.Uniform1i(p->lightCount, GLint(lights_.Count()));
    if (!lights_.useTable) {
        float toLight[gl::kUniformLights * 3], directionalColor[gl::kUniformLights * 3];
        float location[gl::kUniformLights * 3], pointColor[gl::kUniformLights * 4];
        for (size_t i = 0; i < lights_.directional.size(); ++i)
            for (int j = 0; j < 3; ++j) {
                toLight[i * 3 + j] = lights_.directional[i].toLight[j];
                directionalColor[i * 3 + j] = lights_.directional[i].color[j];
            }
        for (size_t i = 0; i < lights_.points.size(); ++i) {
            for (int j = 0; j < 3; ++j) location[i * 3 + j] = lights_.points[i].location[j];
            for (int j = 0; j < 4; ++j) pointColor[i * 4 + j] = lights_.points[i].color[j];
        }
        const GLsizei directional = GLsizei(lights_.directional.size()), points = GLsizei(lights_.points.size());
        if (p->toLight >= 0) api.Uniform3fv(p->toLight, directional, toLight);
        if (p->directionalColor >= 0) api.Uniform3fv(p->directionalColor, directional, directionalColor);
        if (p->pointLocation >= 0) api.Uniform3fv(p->pointLocation, points, location);
        if (p->pointColor >= 0) api.Uniform4fv(p->pointColor, points, pointColor);
    }
    if (p->ambient >= 0) api.Uniform3f(p->ambient, lights_.ambient.r, lights_.ambient.g, lights_.ambient.b);
    if (p->alpha >= 0) api.Uniform1f(p->alpha, state.alpha);
    if (p->fogColor >= 0) api.Uniform3f(p->fogColor, state.fog.color.r, state.fog.color.g, state.fog.color.b);
    if (p->fogParams >= 0) api.Uniform3f(p->fogParams, state.fog.fogStart, state.fog.fogEnd, state.fog.density);
    return p;
}

uint32_t FogMode(const DrawState& state) {
    if (RawValue(state.fog.state) != kQ3On) return 0;
    switch (RawValue(state.fog.mode)) {
        case kQ3FogModeLinear: return 1;
        case kQ3FogModeExponential: return 2;
        case kQ3FogModeExponentialSquared: return 3;
        default: return 0;  // alpha fog and unknown modes: none
    }
}

void GlRenderPass::DrawTriangles(const DrawState& state, const MeshView& mesh) {
    const GlApi& api = gl_->api;
    const bool lit = !wireframe_ && state.lit && lights_.present;
    const bool flat = state.interpolation == kQ3InterpolationStyleNone;
    const bool filled = !wireframe_ && state.fill == kQ3FillStyleFilled;

    // Vertex attributes win over triangle attributes; flat shading prefers triangle normals.
    const bool triangleNormals = lit && mesh.triangleNormals && (!mesh.normals || flat);
    const bool triangleColors = mesh.triangleColors && !mesh.colors;
    // Outlines hide the edges inside flat faces through GL edge flags, which
    // belong to vertices: every triangle then needs vertices of its own.
    const bool outline = wireframe_ || state.fill == kQ3FillStyleEdges;
    const bool expand = triangleNormals || triangleColors || outline;

    const TQ3Point3D* points = mesh.points;
    const TQ3Vector3D* normals = lit ? mesh.normals : nullptr;
    const TQ3ColorRGB* colors = mesh.colors;
    const TQ3Param2D* uvs = mesh.uvs;
    if (expand) {
        const uint64_t n = uint64_t(mesh.numTriangles) * 3;
        Expanded& e = expanded_;
        e.points.resize(n);
        e.normals.resize(triangleNormals || normals ? n : 0);
        e.colors.resize(triangleColors || colors ? n : 0);
        e.uvs.resize(uvs ? n : 0);
        if (outline) {
            gl::OutlineFlags(mesh, &e.outline);
            e.edgeFlags.assign(e.outline.begin(), e.outline.end());
        }
        for (uint64_t t = 0; t < mesh.numTriangles; ++t) {
            for (int k = 0; k < 3; ++k) {
                const uint64_t out = t * 3 + k;
                const TQ3Uns32 i = mesh.triangles[t].pointIndices[k];
                e.points[out] = points[i];
                if (triangleNormals) e.normals[out] = mesh.triangleNormals[t];
                else if (normals) e.normals[out] = normals[i];
                if (triangleColors) e.colors[out] = mesh.triangleColors[t];
                else if (colors) e.colors[out] = colors[i];
                if (uvs) e.uvs[out] = uvs[i];
            }
        }
        points = e.points.data();
        normals = e.normals.empty() ? nullptr : e.normals.data();
        colors = e.colors.empty() ? nullptr : e.colors.data();
        uvs = e.uvs.empty() ? nullptr : e.uvs.data();
    }

    gl::ProgramKey key;
    // Without normals, and when flat shading has no triangle normals, filled
    // faces are lit per pixel from their own plane; edges and points of such
    // meshes have no plane and show their colours.
    const bool faceted = flat && !triangleNormals;
    key.lighting = !lit                   ? Lighting::kNone
                   : normals && !faceted ? Lighting::kVertex
                   : filled              ? Lighting::kFragment
                   : normals             ? Lighting::kVertex
                                         : Lighting::kNone;
    key.twoSided = key.lighting != Lighting::kNone && state.backfacing == kQ3BackfacingStyleFlip;
    TQ3Matrix3x3 uvTransform{};
    key.textured = !wireframe_ && uvs && state.surfaceShader &&
                   gl_->textures->Bind(state.surfaceShader, gl_->passSerial, &uvTransform);
    key.fogMode = FogMode(state);
    key.flat = flat;
    if (key.lighting != Lighting::kNone) {
        key.table = lights_.useTable;
        key.directional = key.table ? 0 : uint32_t(lights_.directional.size());
        key.points = key.table ? 0 : uint32_t(lights_.points.size());
    }
    const gl::Program* program = Use(key, state);
    if (!program) return;
    // The shader's UV transform acts on (u, v, 1) as a row vector.
    if (key.textured && program->uvTransform >= 0)
        api.UniformMatrix3fv(program->uvTransform, 1, GL_FALSE, &uvTransform.value[0][0]);

    if (state.backfacing == kQ3BackfacingStyleRemove) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glPolygonMode(GL_FRONT_AND_BACK, wireframe_ || state.fill == kQ3FillStyleEdges ? GL_LINE
                                     : state.fill == kQ3FillStylePoints           ? GL_POINT
                                                                                  : GL_FILL);
    const bool blend = key.textured || state.alpha < 1.0f;
    if (blend) {
        glEnable(GL_BLEND);
        api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }

    api.EnableVertexAttribArray(Attribute::kPosition);
    api.VertexAttribPointer(Attribute::kPosition, 3, GL_FLOAT, GL_FALSE, 0, points);
    if (key.lighting == Lighting::kVertex) {
        api.EnableVertexAttribArray(Attribute::kNormal);
        api.VertexAttribPointer(Attribute::kNormal, 3, GL_FLOAT, GL_FALSE, 0, normals);
    }
    if (colors) {
        api.EnableVertexAttribArray(Attribute::kColor);
        api.VertexAttribPointer(Attribute::kColor, 3, GL_FLOAT, GL_FALSE, 0, colors);
    } else {
        api.VertexAttrib3f(Attribute::kColor, state.diffuse.r, state.diffuse.g, state.diffuse.b);
    }
    if (key.textured) {
        api.EnableVertexAttribArray(Attribute::kUV);
        api.VertexAttribPointer(Attribute::kUV, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    }
    if (outline) {
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
        glEdgeFlagPointer(0, expanded_.edgeFlags.data());
    }

    if (expand) {
        const uint64_t n = uint64_t(mesh.numTriangles) * 3;
        const uint64_t slice = uint64_t(INT_MAX / 3 / 4) * 3;
        for (uint64_t first = 0; first < n; first += slice)
            glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(n - first < slice ? n - first : slice));
    } else {
        DrawIndexed(GL_TRIANGLES, 3, mesh.numTriangles, &mesh.triangles[0].pointIndices[0]);
    }

    for (GLuint a : {Attribute::kPosition, Attribute::kNormal, Attribute::kColor, Attribute::kUV})
        api.DisableVertexAttribArray(a);
    if (outline) glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Lines and lone points carry no surface: they are drawn in their colours.
void GlRenderPass::DrawLinesAndPoints(const DrawState& state, const MeshView& mesh) {
    const GlApi& api = gl_->api;
    gl::ProgramKey key;
    key.fogMode = FogMode(state);
    const gl::Program* program = Use(key, state);
    if (!program) return;
    api.EnableVertexAttribArray(Attribute::kPosition);
    api.VertexAttribPointer(Attribute::kPosition, 3, GL_FLOAT, GL_FALSE, 0, mesh.points);
    if (mesh.colors) {
        api.EnableVertexAttribArray(Attribute::kColor);
        api.VertexAttribPointer(Attribute::kColor, 3, GL_FLOAT, GL_FALSE, 0, mesh.colors);
    } else {
        api.VertexAttrib3f(Attribute::kColor, state.diffuse.r, state.diffuse.g, state.diffuse.b);
    }
    const bool blend = state.alpha < 1.0f;
    if (blend) {
        glEnable(GL_BLEND);
        api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Few enough to check: an index past the points would read out of bounds.
    auto inRange = [&](const TQ3Uns32* indices, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            if (indices[i] >= mesh.numPoints) return false;
        return true;
    };
    if (mesh.numLines && mesh.lines) {
        if (inRange(mesh.lines, uint64_t(mesh.numLines) * 2)) DrawIndexed(GL_LINES, 2, mesh.numLines, mesh.lines);
        else PostError(kQ3ErrorInvalidData);
    }
    if (mesh.numMarkers && mesh.markers) {
        if (inRange(mesh.markers, mesh.numMarkers)) DrawIndexed(GL_POINTS, 1, mesh.numMarkers, mesh.markers);
        else PostError(kQ3ErrorInvalidData);
    }
    api.DisableVertexAttribArray(Attribute::kPosition);
    api.DisableVertexAttribArray(Attribute::kColor);
    glDisable(GL_BLEND);
}

TQ3Status GlRenderPass::Finish() {
    if (!gl::LiveGlContext(epoch_)) {
        PostError(kQ3ErrorNoGraphicsDevice);
        return kQ3Failure;
    }
    gl::DrawContext* target = gl::DrawContextOf(target_);
    if (!target) return kQ3Failure;
    gl_->api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_.framebuffer);
    const size_t row = size_t(area_.width) * 4;
    std::vector<uint8_t> pixels(row * area_.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, area_.width, area_.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; targets are top-down.
    if (!target->WritePixels(area_, pixels.data(), true)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    return kQ3Success;
}

}  // namespace

std::unique_ptr<RenderPass> BeginRenderPass(const RenderSetup& setup) {
    gl::DrawContext* target = gl::DrawContextOf(setup.drawContext);
    if (!target) {
        PostError(kQ3ErrorNoDrawContext);
        return nullptr;
    }
    gl::Renderer* renderer = gl::RendererOf(setup.renderer);
    if (!renderer) {
        PostError(kQ3ErrorRendererNotSet);
        return nullptr;
    }
    TQ3Matrix4x4 worldToFrustum, worldToView;
    if (Q3Camera_GetWorldToFrustum(setup.camera, &worldToFrustum) != kQ3Success ||
        Q3Camera_GetWorldToView(setup.camera, &worldToView) != kQ3Success) {
        PostError(kQ3ErrorNoCamera);
        return nullptr;
    }
    gl::GlContext* gl = gl::CurrentGlContext();
    if (!gl) {
        PostError(kQ3ErrorNoGraphicsDevice);
        return nullptr;
    }
    ++gl->passSerial;
    gl->textures->Prune(gl->passSerial);
    try {
        auto pass = std::make_unique<GlRenderPass>(gl, setup.drawContext, renderer->Wireframe());
        if (!pass->Start(target, worldToFrustum, worldToView, setup.lightGroup)) return nullptr;
        return pass;
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return nullptr;
    }
}

}  // namespace q3
