#include "pick/TriangleBvh.h"

#include <algorithm>
#include <cmath>

namespace q3 {
namespace {

void Offer(const ObjectRay& ray, const MeshView& mesh, TQ3Uns32 i, TriangleHit* best) {
    const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
    TriangleHit hit;
    if (!IntersectTriangle(ray, mesh.points[idx[0]], mesh.points[idx[1]], mesh.points[idx[2]], &hit)) return;
    hit.triangle = i;
    if (hit.Beats(*best)) *best = hit;
}

bool FinitePoint(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

TriangleHit NearestByLoop(const ObjectRay& ray, const MeshView& mesh) {
    TriangleHit best;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) Offer(ray, mesh, i, &best);
    return best;
}

std::vector<Box3> TriangleBvh::TriangleBoxes(const MeshView& mesh, std::vector<TQ3Uns32>* loose) {
    std::vector<Box3> boxes(mesh.numTriangles);
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        for (int k = 0; k < 3; ++k) boxes[i].Add(mesh.points[idx[k]]);
        const bool held = FinitePoint(mesh.points[idx[0]]) && FinitePoint(mesh.points[idx[1]]) &&
                          FinitePoint(mesh.points[idx[2]]) && boxes[i].Padded().Finite();
        if (!held) loose->push_back(i);
    }
    return boxes;
}

TriangleBvh::TriangleBvh(const MeshView& mesh) : tree_(TriangleBoxes(mesh, &loose_)) {
    const Box3& b = tree_.Bounds();
    if (!b.Empty())
        for (int k = 0; k < 3; ++k) extent_ = std::max({extent_, std::fabs(b.min[k]), std::fabs(b.max[k])});
    loose_.shrink_to_fit();
}

TriangleBounds BoundTriangles(const MeshView& mesh) {
    TriangleBounds out;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        Box3 box;
        for (int k = 0; k < 3; ++k) box.Add(mesh.points[idx[k]]);
        const bool held = FinitePoint(mesh.points[idx[0]]) && FinitePoint(mesh.points[idx[1]]) &&
                          FinitePoint(mesh.points[idx[2]]) && box.Padded().Finite();
        if (held) out.box.Add(box);
        else out.loose = true;
    }
    return out;
}

TriangleHit TriangleBvh::Nearest(const ObjectRay& ray, const MeshView& mesh) const {
    TriangleHit best;
    for (TQ3Uns32 i : loose_) Offer(ray, mesh, i, &best);
    const BoxRay boxRay(ray.origin, ray.direction, RaySlack(ray.origin, ray.direction, extent_, 1.0f));
    // Leaves starting beyond the best hit so far (and the ray's slack) are
    // passed over; the slack keeps a leaf holding an equally near triangle in reach.
    float far = best.found ? best.t : INFINITY;
    const std::vector<uint32_t>& order = tree_.Order();
    tree_.Walk(boxRay, &far, [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) Offer(ray, mesh, order[k], &best);
        if (best.found) far = best.t;
    });
    return best;
}

}  // namespace q3
