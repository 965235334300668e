// Ray and tolerance tests of one geometry against a pick ray: triangles in
// the geometry's own space, lines and markers by their pixels.
#include <cmath>
#include <new>
#include <vector>

#include "geometry/Geometry.h"
#include "math/MathUtil.h"
#include "pick/Pick.h"
#include "pick/PickSpace.h"
#include "pick/TriangleBvh.h"

namespace q3 {
namespace {

// The best hit so far on one geometry. Triangles, lines and markers all offer theirs here, so t
// has to be measured from the eye in each case to be comparable.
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
        // At equal distance the earlier offer stays, so a triangle wins over a line and a line
        // over a marker. The whole struct is replaced, so a nearer line or marker also clears the
        // normal and uv of a triangle found before it.
        if (other.found && finite && (!found || other.t < t)) *this = other;
    }
};

// Homogeneous projection to pixels; false behind the eye.
bool ToPixel(const PickRay& ray, const TQ3Point3D& p, TQ3Point2D* pixel, float* w) {
    const auto& m = ray.worldToFrustum.value;
    float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    float ww = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    // Written so that a NaN fails too. The lower limit also keeps the divides below away from
    // zero.
    if (!(ww > 1e-12f)) return false;
    float width = ray.area.max.x - ray.area.min.x, height = ray.area.max.y - ray.area.min.y;
    // Maps -1 to 1 onto the area, with y turned over because pixels count downward. In an area of
    // 200 by 100 starting at 0, 0, a divided point of 0.5, 0.5 lands on pixel 150, 25.
    pixel->x = ray.area.min.x + (x / ww + 1.0f) * 0.5f * width;
    pixel->y = ray.area.min.y + (1.0f - y / ww) * 0.5f * height;
    *w = ww;
    return true;
}

float Distance(const TQ3Point3D& a, const TQ3Point3D& b) { return Length(Sub(a, b)); }

// The found triangle as the pick reports it: world point, distance from the
// eye, world face normal (as the winding and orientation say), and uv.
Candidate TriangleCandidate(const PickRay& ray, const DrawState& state, const MeshView& mesh,
                            const TQ3Point3D* worldPoints, const TriangleHit& found) {
    const TQ3Uns32* idx = mesh.triangles[found.triangle].pointIndices;
    TQ3Point3D corner[3];
    for (int k = 0; k < 3; ++k) {
        corner[k] = worldPoints ? worldPoints[idx[k]] : TransformPoint(mesh.points[idx[k]], state.localToWorld);
    }
    TQ3Vector3D front = Cross(Sub(corner[1], corner[0]), Sub(corner[2], corner[0]));
    if (state.orientation == kQ3OrientationStyleClockwise) front = Scale(front, -1.0f);
    Candidate hit;
    hit.found = true;
    hit.xyz = Add(ray.origin, Scale(ray.direction, found.t));
    hit.t = Distance(hit.xyz, ray.eye);
    hit.normal = Normalized(front);
    hit.hasNormal = true;
    if (mesh.uvs) {
        const TQ3Param2D &ua = mesh.uvs[idx[0]], &ub = mesh.uvs[idx[1]], &uc = mesh.uvs[idx[2]];
        const float u = found.u, v = found.v, w = 1.0f - u - v;
        hit.uv = {ua.u * w + ub.u * u + uc.u * v, ua.v * w + ub.v * u + uc.v * v};
        hit.hasUV = true;
    }
    return hit;
}

// The nearest triangle, tested in the mesh's own space (through the
// geometry's tree when there is one). A transform with a divide or without
// an inverse has no such space: its points go to world space as they are.
void TestTriangles(const PickRay& ray, const DrawState& state, const MeshView& mesh, Geometry* geometry,
                   bool treesWhenRepaid, Candidate* best) {
    const bool cull = state.backfacing == kQ3BackfacingStyleRemove;
    const bool clockwise = state.orientation == kQ3OrientationStyleClockwise;
    TQ3Matrix4x4 worldToLocal;
    float determinant;
    if (InvertAffine(state.localToWorld, &worldToLocal, &determinant)) {
        ObjectRay local;
        local.origin = TransformPoint(ray.origin, worldToLocal);
        local.direction = TransformVector(ray.direction, worldToLocal);
        local.cull = cull;
        // A mirroring transform turns the winding over.
        local.clockwise = clockwise != (determinant < 0.0f);
        const TriangleBvh* tree = geometry && PickAcceleration() ? geometry->PickTree(treesWhenRepaid) : nullptr;
        const TriangleHit found = tree ? tree->Nearest(local, mesh) : NearestByLoop(local, mesh);
        if (found.found) best->Offer(TriangleCandidate(ray, state, mesh, nullptr, found));
        return;
    }
    std::vector<TQ3Point3D> world;
    try {
        world.resize(mesh.numPoints);
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return;
    }
    for (TQ3Uns32 i = 0; i < mesh.numPoints; ++i) world[i] = TransformPoint(mesh.points[i], state.localToWorld);
    MeshView worldMesh = mesh;
    worldMesh.points = world.data();
    ObjectRay worldRay{ray.origin, ray.direction, cull, clockwise};
    const TriangleHit found = NearestByLoop(worldRay, worldMesh);
    if (found.found) best->Offer(TriangleCandidate(ray, state, mesh, world.data(), found));
}

void TestLines(const PickRay& ray, const DrawState& state, const MeshView& mesh, Candidate* best) {
    for (TQ3Uns32 i = 0; i < mesh.numLines; ++i) {
        const TQ3Point3D a = TransformPoint(mesh.points[mesh.lines[2 * i]], state.localToWorld);
        const TQ3Point3D b = TransformPoint(mesh.points[mesh.lines[2 * i + 1]], state.localToWorld);
        TQ3Point2D pa, pb;
        float wa, wb;
        if (!ToPixel(ray, a, &pa, &wa) || !ToPixel(ray, b, &pb, &wb)) continue;
        float dx = pb.x - pa.x, dy = pb.y - pa.y;
        float len2 = dx * dx + dy * dy;
        // The nearest point of the segment in pixels. From (0,0) to (10,0) with the pick at (4,3),
        // s is 40 / 100 = 0.4 and the distance 3. A segment seen end on has no length in pixels
        // and uses its first end.
        float s = len2 > 0.0f ? ((ray.pixel.x - pa.x) * dx + (ray.pixel.y - pa.y) * dy) / len2 : 0.0f;
        // Clamping makes a pick past either end measure to that end rather than to the endless
        // line.
        s = std::fmin(1.0f, std::fmax(0.0f, s));
        float ex = pa.x + dx * s - ray.pixel.x, ey = pa.y + dy * s - ray.pixel.y;
        if (!(std::sqrt(ex * ex + ey * ey) <= ray.edgeTolerance)) continue;
        // Undo the perspective divide to find the parameter along the 3D segment.
        float denom = (1.0f - s) / wa + s / wb;
        // Equal steps in pixels are not equal steps in depth. With s 0.5, wa 1 and wb 3 this gives
        // 0.25: the middle on screen is a quarter of the way to the farther end.
        float t = denom > 0.0f ? (s / wb) / denom : s;
        Candidate hit;
        hit.found = true;
        hit.xyz = Add(a, Scale(Sub(b, a), t));
        hit.t = Distance(hit.xyz, ray.eye);
        best->Offer(hit);
    }
}

void TestMarkers(const PickRay& ray, const DrawState& state, const MeshView& mesh, Candidate* best) {
    for (TQ3Uns32 i = 0; i < mesh.numMarkers; ++i) {
        const TQ3Point3D p = TransformPoint(mesh.points[mesh.markers[i]], state.localToWorld);
        TQ3Point2D pixel;
        float w;
        if (!ToPixel(ray, p, &pixel, &w)) continue;
        float dx = pixel.x - ray.pixel.x, dy = pixel.y - ray.pixel.y;
        // The tolerance is a radius in pixels; at 0 only a marker exactly on the pixel centre is
        // hit.
        if (!(std::sqrt(dx * dx + dy * dy) <= ray.vertexTolerance)) continue;
        Candidate hit;
        hit.found = true;
        hit.xyz = p;
        hit.t = Distance(p, ray.eye);
        best->Offer(hit);
    }
}

// What lies beyond the yon plane is clipped away when drawn, so it is not
// found either (the nearest hit decides: any other lies farther still).
bool WithinYon(const PickRay& ray, const TQ3Point3D& p) {
    const double along = (double(p.x) - ray.origin.x) * ray.direction.x + (double(p.y) - ray.origin.y) * ray.direction.y +
                         (double(p.z) - ray.origin.z) * ray.direction.z;
    return along <= ray.reach;
}

}  // namespace

void PickMesh(Pick& pick, const PickRay& ray, const DrawState& state, const MeshView& mesh, TQ3Object object) {
    if (mesh.numPoints == 0 || !mesh.points) return;
    Object* found = object ? Peek(object) : nullptr;
    Geometry* geometry = found && found->IsType(kQ3ShapeTypeGeometry) ? static_cast<Geometry*>(found) : nullptr;

    Candidate best;
    if (mesh.triangles)
        TestTriangles(ray, state, mesh, geometry, pick.treeBuilding == kQ3PickTreesWhenRepaid, &best);
    if (mesh.lines) TestLines(ray, state, mesh, &best);
    if (mesh.markers) TestMarkers(ray, state, mesh, &best);
    if (!best.found || !WithinYon(ray, best.xyz)) return;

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
