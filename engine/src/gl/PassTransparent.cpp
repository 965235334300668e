// Transparent triangles: kept, in world space, while the opaque ones are
// drawn, then sorted by the depth of their centres in view space and drawn
// farthest first, tested against the depth the opaque ones left but writing
// none, so that overlapping transparent surfaces blend in order.
#include <algorithm>
#include <climits>

#include "core/Object.h"
#include "gl/GlRenderPass.h"
#include "math/MathUtil.h"

namespace q3::gl {

// Filled triangles that blend and show colour; edges, points and
// depth-only surfaces are drawn at once, as opaque ones are.
bool GlRenderPass::Defers(const TriangleLook& look, const DrawState& state) const {
    return look.filled && !look.outline && state.alpha < 1.0f && (state.writeMask & kQ3WriteSwitchMaskColor);
}

void GlRenderPass::DeferTriangles(const TriangleLook& look, const DrawState& state, const MeshView& mesh) {
    Deferred& d = deferred_;
    const TQ3Matrix4x4& toWorld = state.localToWorld;
    // Normals go through the inverse transpose, as the programs take them.
    float inverse[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    Invert3(toWorld, inverse);
    bool ccw = state.orientation != kQ3OrientationStyleClockwise;
    if (Determinant3(toWorld) < 0.0f) ccw = !ccw;
    const bool normals = look.triangleNormals || (look.lit && mesh.normals);
    // This draw's states, one for each surface shader its triangles use.
    const size_t firstState = d.states.size();
    auto stateFor = [&](TQ3ShaderObject shader) {
        for (size_t i = firstState; i < d.states.size(); ++i)
            if (d.states[i].state.surfaceShader == shader) return uint32_t(i);
        DeferredState kept;
        kept.state = state;
        kept.state.localToWorld = Identity();
        kept.state.surfaceShader = shader ? AddReference(shader) : 0;
        kept.look = look;
        kept.look.highlights = nullptr;
        kept.look.vertexColors = nullptr;
        kept.ccw = ccw;
        kept.normals = normals;
        kept.uvs = mesh.uvs != nullptr;
        d.states.push_back(kept);
        return uint32_t(d.states.size() - 1);
    };
    // Room for this draw's corners, grown by half again at least: a pass of
    // many small transparent draws must not copy the whole list for each.
    const size_t corners = d.points.size() + size_t(mesh.numTriangles) * 3;
    if (corners > d.points.capacity()) {
        const size_t room = std::max(corners, d.points.capacity() + d.points.capacity() / 2);
        d.points.reserve(room);
        d.normals.reserve(room);
        d.colors.reserve(room);
        d.uvs.reserve(room);
    }
    for (TQ3Uns32 t = 0; t < mesh.numTriangles; ++t) {
        const uint32_t kept = stateFor(look.shaders ? TriangleShader(look, state, mesh, t) : state.surfaceShader);
        const uint64_t first = d.points.size();
        TQ3Vector3D centre{0, 0, 0};
        for (const TQ3Uns32 p : mesh.triangles[t].pointIndices) {
            const TQ3Point3D world = TransformPoint(mesh.points[p], toWorld);
            centre = Add(centre, AsVector(world));
            d.points.push_back(world);
            TQ3Vector3D n{0, 0, 0};
            if (look.triangleNormals) n = mesh.triangleNormals[t];
            else if (normals) n = mesh.normals[p];
            d.normals.push_back({inverse[0] * n.x + inverse[1] * n.y + inverse[2] * n.z,
                                 inverse[3] * n.x + inverse[4] * n.y + inverse[5] * n.z,
                                 inverse[6] * n.x + inverse[7] * n.y + inverse[8] * n.z});
            d.colors.push_back(CornerColor(look, mesh, t, p, state.diffuse));
            d.uvs.push_back(mesh.uvs ? mesh.uvs[p] : TQ3Param2D{0, 0});
        }
        centre = Scale(centre, 1.0f / 3.0f);
        const float depth = eyeDepth_[0] * centre.x + eyeDepth_[1] * centre.y + eyeDepth_[2] * centre.z + eyeDepth_[3];
        d.triangles.push_back({depth, kept, first});
    }
}

void GlRenderPass::DrawDeferred() {
    Deferred& d = deferred_;
    if (d.triangles.empty()) return;
    Bind();
    // Farthest first; triangles at one depth keep their submission order.
    std::stable_sort(d.triangles.begin(), d.triangles.end(),
                     [](const DeferredTriangle& a, const DeferredTriangle& b) { return a.depth > b.depth; });
    // The corners in drawing order, so that each run of one state is one draw.
    Expanded& e = expanded_;
    const size_t n = d.triangles.size() * 3;
    e.points.resize(n);
    e.normals.resize(n);
    e.colors.resize(n);
    e.uvs.resize(n);
    for (size_t i = 0; i < d.triangles.size(); ++i) {
        const uint64_t from = d.triangles[i].corner;
        std::copy_n(&d.points[from], 3, &e.points[i * 3]);
        std::copy_n(&d.normals[from], 3, &e.normals[i * 3]);
        std::copy_n(&d.colors[from], 3, &e.colors[i * 3]);
        std::copy_n(&d.uvs[from], 3, &e.uvs[i * 3]);
    }
    for (size_t first = 0; first < d.triangles.size();) {
        const uint32_t index = d.triangles[first].state;
        size_t end = first + 1;
        while (end < d.triangles.size() && d.triangles[end].state == index) ++end;
        const DeferredState& kept = d.states[index];
        const TriangleArrays arrays{e.points.data(), kept.normals ? e.normals.data() : nullptr, e.colors.data(),
                                    kept.uvs ? e.uvs.data() : nullptr};
        glFrontFace(kept.ccw ? GL_CCW : GL_CW);
        ProgramKey key;
        if (ChooseProgram(kept.look, arrays, kept.state.surfaceShader, kept.state, &key)) {
            SetTriangleState(kept.look, key, kept.state);
            glDepthMask(GL_FALSE);
            BindTriangleArrays(kept.look, key, arrays, kept.state);
            const uint64_t last = uint64_t(end) * 3, slice = uint64_t(INT_MAX / 3 / 4) * 3;
            for (uint64_t at = uint64_t(first) * 3; at < last; at += slice)
                glDrawArrays(GL_TRIANGLES, GLint(at), GLsizei(last - at < slice ? last - at : slice));
            ResetTriangleState(kept.look);
        }
        first = end;
    }
    ReleaseDeferred();
}

void GlRenderPass::ReleaseDeferred() {
    // After the engine stopped, every handle kept here is gone already.
    if (EngineRunning())
        for (DeferredState& kept : deferred_.states) ReleaseAndClear(kept.state.surfaceShader);
    deferred_ = Deferred{};
}

}  // namespace q3::gl
