// Triangles in stages: the look (lighting, colours, outline) chosen from the
// state and the mesh, the triangles put in runs by surface shader, the
// vertex arrays expanded (in run order) where triangles need vertices of
// their own, and for each run its program, GL state and draw.
#include <algorithm>
#include <climits>

#include "gl/GlRenderPass.h"
#include "gl/Outline.h"
#include "gl/TextureCache.h"
#include "set/AttributeSet.h"

namespace q3::gl {

void GlRenderPass::DrawTriangles(const DrawState& state, const MeshView& mesh) {
    const TriangleLook look = ChooseLook(state, mesh);
    if (Defers(look, state)) {
        DeferTriangles(look, state, mesh);
        return;
    }
    OrderByShader(look, state, mesh, &batches_);
    const TriangleArrays arrays = ExpandVertices(look, mesh);
    for (const ShaderBatch& batch : batches_) {
        ProgramKey key;
        if (!ChooseProgram(look, arrays, batch.shader, state, &key)) break;
        SetTriangleState(look, key, state);
        BindTriangleArrays(look, key, arrays, state);
        DrawBatch(look, batch, mesh);
    }
    ResetTriangleState(look);
}

TriangleLook GlRenderPass::ChooseLook(const DrawState& state, const MeshView& mesh) const {
    TriangleLook look;
    look.lit = !wireframe_ && state.lit && lights_.present;
    look.flat = state.interpolation == kQ3InterpolationStyleNone;
    look.filled = !wireframe_ && state.fill == kQ3FillStyleFilled;
    // Vertex attributes win over triangle attributes; flat shading prefers
    // triangle normals. A highlight's colour wins over both.
    look.triangleNormals = look.lit && mesh.triangleNormals && (!mesh.normals || look.flat);
    look.vertexColors = state.overrideColors ? nullptr : mesh.colors;
    look.triangleColors = !state.overrideColors && mesh.triangleColors && !mesh.colors;
    // Outlines hide the edges inside flat faces through GL edge flags, which
    // belong to vertices: every triangle then needs vertices of its own.
    look.outline = wireframe_ || state.fill == kQ3FillStyleEdges;
    ChooseTriangleHighlights(state, mesh, &look);
    look.shaders = !wireframe_ && !state.overrideShaders && (mesh.triangleShaders || look.highlightShader);
    look.expand = look.triangleNormals || look.triangleColors || look.outline || look.highlightColored;
    return look;
}

// A highlight style in effect reaches the triangles a mesh marks one by one
// (a mesh highlighted whole has taken it already).
void GlRenderPass::ChooseTriangleHighlights(const DrawState& state, const MeshView& mesh, TriangleLook* look) const {
    if (!state.highlight || !mesh.triangleHighlights || state.highlightState) return;
    look->highlights = mesh.triangleHighlights;
    look->diffuse = state.diffuse;
    look->highlightColored = ReadAttribute(state.highlight, kQ3AttributeTypeDiffuseColor, &look->highlightColor);
    if (!ReadAttribute(state.highlight, kQ3AttributeTypeSurfaceShader, &look->highlightShader))
        look->highlightShader = 0;
}

// Without shaders of their own every triangle is one run with the state's
// shader; with them, runs of equal shaders in a stable order (a triangle
// without one takes the state's, a highlighted one the highlight's).
void GlRenderPass::OrderByShader(const TriangleLook& look, const DrawState& state, const MeshView& mesh,
                                 std::vector<ShaderBatch>* batches) {
    batches->clear();
    std::vector<TQ3Uns32>& order = expanded_.order;
    order.clear();
    if (!look.shaders) {
        batches->push_back({state.surfaceShader, 0, mesh.numTriangles});
        return;
    }
    auto shaderOf = [&](TQ3Uns32 t) { return TriangleShader(look, state, mesh, t); };
    order.resize(mesh.numTriangles);
    for (TQ3Uns32 t = 0; t < mesh.numTriangles; ++t) order[t] = t;
    std::stable_sort(order.begin(), order.end(), [&](TQ3Uns32 a, TQ3Uns32 b) { return shaderOf(a) < shaderOf(b); });
    for (uint64_t i = 0; i < order.size(); ++i) {
        const TQ3ShaderObject shader = shaderOf(order[i]);
        if (batches->empty() || batches->back().shader != shader) batches->push_back({shader, i, 0});
        ++batches->back().count;
    }
}

TriangleArrays GlRenderPass::ExpandVertices(const TriangleLook& look, const MeshView& mesh) {
    TriangleArrays arrays{mesh.points, look.lit ? mesh.normals : nullptr, look.vertexColors, mesh.uvs};
    Expanded& e = expanded_;
    const bool ordered = !e.order.empty();
    auto triangleAt = [&](uint64_t i) { return ordered ? e.order[i] : TQ3Uns32(i); };
    if (!look.expand) {
        // Runs by shader need the indices in run order; otherwise GL reads
        // the mesh's own indices.
        if (ordered) {
            e.indices.resize(uint64_t(mesh.numTriangles) * 3);
            for (uint64_t i = 0; i < mesh.numTriangles; ++i)
                std::copy_n(mesh.triangles[triangleAt(i)].pointIndices, 3, &e.indices[i * 3]);
        }
        return arrays;
    }
    const uint64_t n = uint64_t(mesh.numTriangles) * 3;
    e.points.resize(n);
    e.normals.resize(look.triangleNormals || arrays.normals ? n : 0);
    e.colors.resize(look.triangleColors || arrays.colors || look.highlightColored ? n : 0);
    e.uvs.resize(arrays.uvs ? n : 0);
    if (look.outline) {
        gl::OutlineFlags(mesh, &e.outline);
        e.edgeFlags.resize(n);
    }
    for (uint64_t i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32 t = triangleAt(i);
        for (int k = 0; k < 3; ++k) {
            const uint64_t out = i * 3 + k;
            const TQ3Uns32 p = mesh.triangles[t].pointIndices[k];
            e.points[out] = arrays.points[p];
            if (look.triangleNormals) e.normals[out] = mesh.triangleNormals[t];
            else if (arrays.normals) e.normals[out] = arrays.normals[p];
            if (!e.colors.empty()) e.colors[out] = CornerColor(look, mesh, t, p, look.diffuse);
            if (arrays.uvs) e.uvs[out] = arrays.uvs[p];
            if (look.outline) e.edgeFlags[out] = e.outline[uint64_t(t) * 3 + k];
        }
    }
    arrays.points = e.points.data();
    arrays.normals = e.normals.empty() ? nullptr : e.normals.data();
    arrays.colors = e.colors.empty() ? nullptr : e.colors.data();
    arrays.uvs = e.uvs.empty() ? nullptr : e.uvs.data();
    return arrays;
}

const Program* GlRenderPass::ChooseProgram(const TriangleLook& look, const TriangleArrays& arrays,
                                           TQ3ShaderObject shader, const DrawState& state, ProgramKey* key) {
    // Without normals, and when flat shading has no triangle normals, filled
    // faces are lit per pixel from their own plane; edges and points of such
    // meshes have no plane and show their colours.
    const bool faceted = look.flat && !look.triangleNormals;
    const bool perPixel = state.interpolation == kQ3InterpolationStylePixel && look.filled;
    const bool normals = arrays.normals != nullptr;
    key->lighting = !look.lit                         ? Lighting::kNone
                    : normals && !faceted && perPixel ? Lighting::kPixel
                    : normals && !faceted             ? Lighting::kVertex
                    : look.filled                     ? Lighting::kFragment
                    : normals                         ? Lighting::kVertex
                                                      : Lighting::kNone;
    key->twoSided = key->lighting != Lighting::kNone && state.backfacing == kQ3BackfacingStyleFlip;
    TQ3Matrix3x3 uvTransform{};
    key->textured = !wireframe_ && arrays.uvs && shader && gl_->textures->Bind(shader, gl_->passSerial, &uvTransform);
    key->fogMode = FogMode(state);
    key->flat = look.flat;
    if (key->lighting != Lighting::kNone) {
        key->table = lights_.useTable;
        key->directional = key->table ? 0 : uint32_t(lights_.directional.size());
        key->points = key->table ? 0 : uint32_t(lights_.points.size());
    }
    const Program* program = Use(*key, state);
    // The shader's UV transform acts on (u, v, 1) as a row vector.
    if (program && key->textured && program->uvTransform >= 0)
        gl_->api.UniformMatrix3fv(program->uvTransform, 1, GL_FALSE, &uvTransform.value[0][0]);
    return program;
}

void GlRenderPass::SetTriangleState(const TriangleLook& look, const ProgramKey& key, const DrawState& state) {
    if (state.backfacing == kQ3BackfacingStyleRemove) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glPolygonMode(GL_FRONT_AND_BACK, look.outline                          ? GL_LINE
                                     : state.fill == kQ3FillStylePoints     ? GL_POINT
                                                                            : GL_FILL);
    // Edges drawn over their own faces lie at the faces' depth; pulled a
    // step towards the eye they win the depth test instead of breaking up.
    if (look.outline && state.fill == kQ3FillStyleEdges) {
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonOffset(-1.0f, -1.0f);
    }
    if (key.textured || state.alpha < 1.0f) {
        glEnable(GL_BLEND);
        gl_->api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    ApplyWrites(state);
}

void GlRenderPass::BindTriangleArrays(const TriangleLook& look, const ProgramKey& key, const TriangleArrays& arrays,
                                      const DrawState& state) {
    const GlApi& api = gl_->api;
    api.EnableVertexAttribArray(Attribute::kPosition);
    api.VertexAttribPointer(Attribute::kPosition, 3, GL_FLOAT, GL_FALSE, 0, arrays.points);
    if (key.lighting == Lighting::kVertex || key.lighting == Lighting::kPixel) {
        api.EnableVertexAttribArray(Attribute::kNormal);
        api.VertexAttribPointer(Attribute::kNormal, 3, GL_FLOAT, GL_FALSE, 0, arrays.normals);
    } else {
        api.DisableVertexAttribArray(Attribute::kNormal);
    }
    if (arrays.colors) {
        api.EnableVertexAttribArray(Attribute::kColor);
        api.VertexAttribPointer(Attribute::kColor, 3, GL_FLOAT, GL_FALSE, 0, arrays.colors);
    } else {
        api.DisableVertexAttribArray(Attribute::kColor);
        api.VertexAttrib3f(Attribute::kColor, state.diffuse.r, state.diffuse.g, state.diffuse.b);
    }
    if (key.textured) {
        api.EnableVertexAttribArray(Attribute::kUV);
        api.VertexAttribPointer(Attribute::kUV, 2, GL_FLOAT, GL_FALSE, 0, arrays.uvs);
    } else {
        api.DisableVertexAttribArray(Attribute::kUV);
    }
    if (look.outline) {
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
        glEdgeFlagPointer(0, expanded_.edgeFlags.data());
    }
}

void GlRenderPass::DrawBatch(const TriangleLook& look, const ShaderBatch& batch, const MeshView& mesh) {
    if (look.expand) {
        const uint64_t end = (batch.first + batch.count) * 3;
        const uint64_t slice = uint64_t(INT_MAX / 3 / 4) * 3;
        for (uint64_t first = batch.first * 3; first < end; first += slice)
            glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(end - first < slice ? end - first : slice));
        return;
    }
    const TQ3Uns32* indices =
        expanded_.order.empty() ? &mesh.triangles[0].pointIndices[0] : expanded_.indices.data();
    DrawIndexed(GL_TRIANGLES, 3, batch.count, indices + batch.first * 3);
}

void GlRenderPass::ResetTriangleState(const TriangleLook& look) {
    const GlApi& api = gl_->api;
    for (GLuint a : {Attribute::kPosition, Attribute::kNormal, Attribute::kColor, Attribute::kUV})
        api.DisableVertexAttribArray(a);
    if (look.outline) glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    ResetWrites();
}

}  // namespace q3::gl
