/*
 * Draws a mesh's lines, points and marker images, and holds the steps other draws share: picking
 * the fog mode, loading a program's uniforms, setting depth and colour writes, and issuing indexed
 * draws. Draw checks that the pass's context is still alive and hands over to DrawMesh, which sets
 * the front winding and sends out triangles before lines and markers. GL state outlasts a draw, so
 * line and marker drawing ends by switching off its vertex arrays and blending and calling
 * ResetWrites.
 */
#include <climits>
#include <new>

#include "core/Object.h"
#include "gl/GlRenderPass.h"
#include "gl/MarkerPixels.h"
#include "core/Engine.h"
#include "gl/TextureCache.h"
#include "math/MathUtil.h"

namespace q3::gl {

void DrawIndexed(GLenum mode, uint32_t perPrimitive, uint64_t count, const TQ3Uns32* indices) {
    // Dividing by 4 as well keeps a slice's size in bytes below INT_MAX, not just its index count.
    // Triangles give 178956970 per slice, or 536870910 indices. Slices hold whole primitives, so
    // none is cut in two.
    const uint64_t slice = (uint64_t(INT_MAX) / perPrimitive / 4);
    for (uint64_t first = 0; first < count; first += slice) {
        const uint64_t n = count - first < slice ? count - first : slice;
        glDrawElements(mode, GLsizei(n * perPrimitive), GL_UNSIGNED_INT, indices + first * perPrimitive);
    }
}

uint32_t FogMode(const DrawState& state) {
    if (RawEnum(state.fog.state) != kQ3On) return 0;
    switch (RawEnum(state.fog.mode)) {
        case kQ3FogModeLinear: return 1;
        case kQ3FogModeExponential: return 2;
        case kQ3FogModeExponentialSquared: return 3;
        default: return 0;  // alpha fog and unknown modes: none
    }
}

void ApplyWrites(const DrawState& state) {
    glDepthRange(state.depthNear, state.depthFar);
    glDepthMask((state.writeMask & kQ3WriteSwitchMaskDepth) ? GL_TRUE : GL_FALSE);
    const GLboolean color = (state.writeMask & kQ3WriteSwitchMaskColor) ? GL_TRUE : GL_FALSE;
    glColorMask(color, color, color, color);
}

// Must follow each ApplyWrites: the masks also govern glClear, so a mask left off would keep a
// later clear from touching that buffer.
void ResetWrites() {
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlRenderPass::Draw(const DrawState& state, const MeshView& mesh) {
    // The epoch ties the pass to the context it began with, since GL object names mean nothing in
    // a later one. The call also makes that context current again if another had taken its place.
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
    // A scale of (-1, 1, 1) has determinant -1 and so swaps front and back; two mirrored axes
    // cancel out and leave the winding alone.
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
    // No transpose is asked for: a row-vector matrix stored by rows has the same memory layout as
    // the column-vector matrix GL expects by columns.
    api.UniformMatrix4fv(p->clip, 1, GL_FALSE, &objectToClip.value[0][0]);
    api.UniformMatrix4fv(p->model, 1, GL_FALSE, &state.localToWorld.value[0][0]);
    float inverse[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A singular transform leaves the array untouched, so the shader gets the zeros set above. The
    // result is not checked for that reason.
    Invert3(state.localToWorld, inverse);
    // Normals go through the inverse transpose of the row-vector matrix, which
    // as a column-vector matrix is the plain inverse, given here row by row.
    if (p->normalMatrix >= 0) api.UniformMatrix3fv(p->normalMatrix, 1, GL_TRUE, inverse);
    if (p->eyeDepth >= 0) api.Uniform4f(p->eyeDepth, eyeDepth_[0], eyeDepth_[1], eyeDepth_[2], eyeDepth_[3]);
    if (p->lightCount >= 0) api.Uniform1i(p->lightCount, GLint(lights_.Count()));
    // The arrays below hold kUniformLights entries per kind and the loops do not check it, so
    // useTable must be true whenever either list is longer.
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

// Lines and lone points carry no surface: they are drawn in their colours.
void GlRenderPass::DrawLinesAndPoints(const DrawState& state, const MeshView& mesh) {
    // Few enough to check: an index past the points would read out of bounds.
    auto inRange = [&](const TQ3Uns32* indices, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            if (indices[i] >= mesh.numPoints) return false;
        return true;
    };
    const bool lines = mesh.numLines && mesh.lines && inRange(mesh.lines, uint64_t(mesh.numLines) * 2);
    const bool markers = mesh.numMarkers && mesh.markers && inRange(mesh.markers, mesh.numMarkers);
    // A list with one bad index is dropped whole and reported, while the other list is still
    // drawn.
    if ((mesh.numLines && mesh.lines && !lines) || (mesh.numMarkers && mesh.markers && !markers))
        PostError(kQ3ErrorInvalidData);
    const GlApi& api = gl_->api;
    gl::ProgramKey key;
    key.fogMode = FogMode(state);
    const gl::Program* program = Use(key, state);
    if (!program) return;
    const TQ3ColorRGB* colors = state.overrideColors ? nullptr : mesh.colors;
    api.EnableVertexAttribArray(Attribute::kPosition);
    api.VertexAttribPointer(Attribute::kPosition, 3, GL_FLOAT, GL_FALSE, 0, mesh.points);
    if (colors) {
        api.EnableVertexAttribArray(Attribute::kColor);
        api.VertexAttribPointer(Attribute::kColor, 3, GL_FLOAT, GL_FALSE, 0, colors);
    } else {
        // With the array disabled, GL gives this one constant colour to every vertex.
        api.VertexAttrib3f(Attribute::kColor, state.diffuse.r, state.diffuse.g, state.diffuse.b);
    }
    if (state.alpha < 1.0f) {
        glEnable(GL_BLEND);
        // Alpha has factors of its own so that the target gathers coverage: 0.5 drawn over 0
        // leaves 0.5, where GL_SRC_ALPHA would leave 0.25.
        api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    ApplyWrites(state);
    if (lines) DrawIndexed(GL_LINES, 2, mesh.numLines, mesh.lines);
    if (markers && !mesh.markerImages) DrawIndexed(GL_POINTS, 1, mesh.numMarkers, mesh.markers);
    api.DisableVertexAttribArray(Attribute::kPosition);
    api.DisableVertexAttribArray(Attribute::kColor);
    // Runs before the resets below because the images rely on the blending and write masks set
    // above. They replace the plain points, which are skipped when images exist.
    if (markers && mesh.markerImages) DrawMarkerImages(state, mesh);
    glDisable(GL_BLEND);
    ResetWrites();
}

// A marker's picture stands upright on the screen at its projected point:
// its pixels go to GL as points already in clip space, a bounded number at
// a time however many markers cover the area.
void GlRenderPass::DrawMarkerImages(const DrawState& state, const MeshView& mesh) {
    DrawState screen = state;
    screen.localToWorld = Identity();
    const gl::Program* program = Use(gl::ProgramKey{}, screen);
    if (!program) return;
    const TQ3Matrix4x4 identity = Identity();
    const GlApi& api = gl_->api;
    // Use has loaded the world to clip matrix, which would transform the points a second time, so
    // identity overwrites it.
    api.UniformMatrix4fv(program->clip, 1, GL_FALSE, &identity.value[0][0]);
    api.EnableVertexAttribArray(Attribute::kPosition);
    api.EnableVertexAttribArray(Attribute::kColor);
    // Scratch space borrowed from expanded_, hence cleared before use. Clearing keeps the
    // capacity, so later batches seldom allocate.
    std::vector<TQ3Point3D>& points = expanded_.points;
    std::vector<TQ3ColorRGB>& colors = expanded_.colors;
    auto flush = [&] {
        if (points.empty()) return;
        // The pointers are set anew for each batch, as growing the vectors may have moved their
        // storage.
        api.VertexAttribPointer(Attribute::kPosition, 3, GL_FLOAT, GL_FALSE, 0, points.data());
        api.VertexAttribPointer(Attribute::kColor, 3, GL_FLOAT, GL_FALSE, 0, colors.data());
        glDrawArrays(GL_POINTS, 0, GLsizei(points.size()));
        points.clear();
        colors.clear();
    };
    points.clear();
    colors.clear();
    // Markers are placed in the whole picture, then cut to this pass's tile.
    const TQ3Matrix4x4 objectToClip = Multiply(state.localToWorld, wholeToClip_);
    // The tile's corner is made relative to the picture: an area at x = 100 with a tile at x = 356
    // gives left = 256.
    const MarkerWindow window{area_.width, area_.height, tile_.x - area_.x, tile_.y - area_.y, tile_.width, tile_.height};
    constexpr size_t kChunk = size_t(1) << 20;
    for (TQ3Uns32 i = 0; i < mesh.numMarkers; ++i) {
        // The index is used unchecked here; DrawLinesAndPoints has already tested it against
        // numPoints. Images go by marker, positions and colours by point.
        const TQ3Uns32 index = mesh.markers[i];
        const TQ3ColorRGB color = !state.overrideColors && mesh.colors ? mesh.colors[index] : state.diffuse;
        MarkerPixels(mesh.markerImages[i], mesh.points[index], objectToClip, window, color, &points, &colors);
        // Tested after a whole marker, so a batch can pass kChunk by at most one marker's pixels
        // within the tile.
        if (points.size() >= kChunk) flush();
    }
    flush();
    api.DisableVertexAttribArray(Attribute::kPosition);
    api.DisableVertexAttribArray(Attribute::kColor);
}

}  // namespace q3::gl
