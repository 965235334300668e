#include <climits>
#include <new>

#include "core/Object.h"
#include "gl/GlRenderPass.h"
#include "gl/Outline.h"
#include "gl/RawValue.h"
#include "gl/TextureCache.h"

namespace q3::gl {

namespace {

// Draws count primitives of perPrimitive indices in slices GL's signed counts can hold.
void DrawIndexed(GLenum mode, uint32_t perPrimitive, uint64_t count, const TQ3Uns32* indices) {
    const uint64_t slice = (uint64_t(INT_MAX) / perPrimitive / 4);
    for (uint64_t first = 0; first < count; first += slice) {
        const uint64_t n = count - first < slice ? count - first : slice;
        glDrawElements(mode, GLsizei(n * perPrimitive), GL_UNSIGNED_INT, indices + first * perPrimitive);
    }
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

}  // namespace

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
    const bool perPixel = state.interpolation == kQ3InterpolationStylePixel && filled;
    key.lighting = !lit                               ? Lighting::kNone
                   : normals && !faceted && perPixel ? Lighting::kPixel
                   : normals && !faceted             ? Lighting::kVertex
                   : filled                          ? Lighting::kFragment
                   : normals                         ? Lighting::kVertex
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
    if (key.lighting == Lighting::kVertex || key.lighting == Lighting::kPixel) {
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

}  // namespace q3::gl
