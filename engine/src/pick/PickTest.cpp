// Ray and tolerance tests of one geometry against a pick ray, in world space.
#include <cmath>
#include <vector>

#include "math/MathUtil.h"
#include "pick/Pick.h"

namespace q3 {
namespace {

struct Candidate {
    bool found = false;
    float t = 0.0f;               // distance from the eye
    TQ3Point3D xyz{};
    TQ3Vector3D normal{};
    bool hasNormal = false;
    TQ3Param2D uv{};
    bool hasUV = false;

    // Comparisons are written so that a NaN anywhere (points, ray, transform)
    // means no hit: only finite hits are offered.
    void Offer(const Candidate& other) {
        const bool finite = std::isfinite(other.t) && std::isfinite(other.xyz.x) && std::isfinite(other.xyz.y) &&
                            std::isfinite(other.xyz.z);
        if (other.found && finite && (!found || other.t < t)) *this = other;
    }
};

// Homogeneous projection to pixels; false behind the eye.
bool ToPixel(const PickRay& ray, const TQ3Point3D& p, TQ3Point2D* pixel, float* w) {
    const auto& m = ray.worldToFrustum.value;
    float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    float ww = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    if (!(ww > 1e-12f)) return false;
    float width = ray.area.max.x - ray.area.min.x, height = ray.area.max.y - ray.area.min.y;
    pixel->x = ray.area.min.x + (x / ww + 1.0f) * 0.5f * width;
    pixel->y = ray.area.min.y + (1.0f - y / ww) * 0.5f * height;
    *w = ww;
    return true;
}

float Distance(const TQ3Point3D& a, const TQ3Point3D& b) { return Length(Sub(a, b)); }

void TestTriangles(const PickRay& ray, const DrawState& state, const MeshView& mesh,
                   const std::vector<TQ3Point3D>& world, Candidate* best) {
    const bool cull = state.backfacing == kQ3BackfacingStyleRemove;
    const bool clockwise = state.orientation == kQ3OrientationStyleClockwise;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        const TQ3Point3D& a = world[idx[0]];
        const TQ3Point3D& b = world[idx[1]];
        const TQ3Point3D& c = world[idx[2]];
        // Moller-Trumbore.
        TQ3Vector3D e1 = Sub(b, a), e2 = Sub(c, a);
        TQ3Vector3D p = Cross(ray.direction, e2);
        float det = Dot(e1, p);
        if (!(std::fabs(det) >= 1e-20f)) continue;
        float inv = 1.0f / det;
        TQ3Vector3D s = Sub(ray.origin, a);
        float u = Dot(s, p) * inv;
        if (!(u >= 0.0f && u <= 1.0f)) continue;
        TQ3Vector3D q = Cross(s, e1);
        float v = Dot(ray.direction, q) * inv;
        if (!(v >= 0.0f && u + v <= 1.0f)) continue;
        float t = Dot(e2, q) * inv;
        if (!(t >= 0.0f)) continue;
        TQ3Vector3D front = Cross(e1, e2);
        if (clockwise) front = Scale(front, -1.0f);
        if (cull && !(Dot(front, ray.direction) < 0.0f)) continue;
        Candidate hit;
        hit.found = true;
        hit.xyz = Add(ray.origin, Scale(ray.direction, t));
        hit.t = Distance(hit.xyz, ray.eye);
        hit.normal = Normalized(front);
        hit.hasNormal = true;
        if (mesh.uvs) {
            const TQ3Param2D &ua = mesh.uvs[idx[0]], &ub = mesh.uvs[idx[1]], &uc = mesh.uvs[idx[2]];
            float w = 1.0f - u - v;
            hit.uv = {ua.u * w + ub.u * u + uc.u * v, ua.v * w + ub.v * u + uc.v * v};
            hit.hasUV = true;
        }
        best->Offer(hit);
    }
}

void TestLines(const PickRay& ray, const MeshView& mesh, const std::vector<TQ3Point3D>& world, Candidate* best) {
    for (TQ3Uns32 i = 0; i < mesh.numLines; ++i) {
        const TQ3Point3D& a = world[mesh.lines[2 * i]];
        const TQ3Point3D& b = world[mesh.lines[2 * i + 1]];
        TQ3Point2D pa, pb;
        float wa, wb;
        if (!ToPixel(ray, a, &pa, &wa) || !ToPixel(ray, b, &pb, &wb)) continue;
        float dx = pb.x - pa.x, dy = pb.y - pa.y;
        float len2 = dx * dx + dy * dy;
        float s = len2 > 0.0f ? ((ray.pixel.x - pa.x) * dx + (ray.pixel.y - pa.y) * dy) / len2 : 0.0f;
        s = std::fmin(1.0f, std::fmax(0.0f, s));
        float ex = pa.x + dx * s - ray.pixel.x, ey = pa.y + dy * s - ray.pixel.y;
        if (!(std::sqrt(ex * ex + ey * ey) <= ray.edgeTolerance)) continue;
        // Undo the perspective divide to find the parameter along the 3D segment.
        float denom = (1.0f - s) / wa + s / wb;
        float t = denom > 0.0f ? (s / wb) / denom : s;
        Candidate hit;
        hit.found = true;
        hit.xyz = Add(a, Scale(Sub(b, a), t));
        hit.t = Distance(hit.xyz, ray.eye);
        best->Offer(hit);
    }
}

void TestMarkers(const PickRay& ray, const MeshView& mesh, const std::vector<TQ3Point3D>& world, Candidate* best) {
    for (TQ3Uns32 i = 0; i < mesh.numMarkers; ++i) {
        const TQ3Point3D& p = world[mesh.markers[i]];
        TQ3Point2D pixel;
        float w;
        if (!ToPixel(ray, p, &pixel, &w)) continue;
        float dx = pixel.x - ray.pixel.x, dy = pixel.y - ray.pixel.y;
        if (!(std::sqrt(dx * dx + dy * dy) <= ray.vertexTolerance)) continue;
        Candidate hit;
        hit.found = true;
        hit.xyz = p;
        hit.t = Distance(p, ray.eye);
        best->Offer(hit);
    }
}

}  // namespace

void PickMesh(Pick& pick, const PickRay& ray, const DrawState& state, const MeshView& mesh, TQ3Object object) {
    if (mesh.numPoints == 0 || !mesh.points) return;
    std::vector<TQ3Point3D> world(mesh.numPoints);
    for (TQ3Uns32 i = 0; i < mesh.numPoints; ++i) world[i] = TransformPoint(mesh.points[i], state.localToWorld);

    Candidate best;
    if (mesh.triangles) TestTriangles(ray, state, mesh, world, &best);
    if (mesh.lines) TestLines(ray, mesh, world, &best);
    if (mesh.markers) TestMarkers(ray, mesh, world, &best);
    if (!best.found) return;

    PickHit hit;
    hit.valid = kQ3PickDetailMaskPickID | kQ3PickDetailMaskLocalToWorldMatrix | kQ3PickDetailMaskXYZ |
                kQ3PickDetailMaskDistance;
    if (object) hit.valid |= kQ3PickDetailMaskObject;
    if (best.hasNormal) hit.valid |= kQ3PickDetailMaskNormal;
    if (best.hasUV) hit.valid |= kQ3PickDetailMaskUV;
    hit.valid &= pick.data.data.mask;
    hit.pickID = state.pickID;
    hit.object = (hit.valid & kQ3PickDetailMaskObject) ? object : 0;
    hit.localToWorld = state.localToWorld;
    hit.xyz = best.xyz;
    hit.distance = best.t;
    hit.normal = best.normal;
    hit.uv = best.uv;
    pick.AddHit(hit);
}

}  // namespace q3
