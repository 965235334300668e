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

}  // namespace

TriangleHit NearestByLoop(const ObjectRay& ray, const MeshView& mesh) {
    TriangleHit best;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) Offer(ray, mesh, i, &best);
    return best;
}

std::vector<BoxEntry> TriangleBvh::TriangleEntries(const MeshView& mesh, std::vector<TQ3Uns32>* loose) {
    std::vector<BoxEntry> entries(mesh.numTriangles);
    size_t held = 0;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        if (TriangleEntry(mesh.points[idx[0]], mesh.points[idx[1]], mesh.points[idx[2]], i, &entries[held]))
            ++held;
        else
            loose->push_back(i);
    }
    entries.resize(held);
    return entries;
}

TriangleBvh::TriangleBvh(const MeshView& mesh) : tree_(TriangleEntries(mesh, &loose_)) {
    const Box3& b = tree_.Bounds();
    if (!b.Empty())
        for (int k = 0; k < 3; ++k) extent_ = std::max({extent_, std::fabs(b.min[k]), std::fabs(b.max[k])});
    loose_.shrink_to_fit();
}

TriangleBounds BoundTriangles(const MeshView& mesh) {
    TriangleBounds out;
    if (BoundHeldTriangles(mesh.points, mesh.numPoints, mesh.triangles, mesh.numTriangles, &out.box)) return out;
    BoxEntry entry;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        const TQ3Point3D* corner[3] = {&mesh.points[idx[0]], &mesh.points[idx[1]], &mesh.points[idx[2]]};
        if (!TriangleEntry(*corner[0], *corner[1], *corner[2], i, &entry)) {
            out.loose = true;
            continue;
        }
        for (const TQ3Point3D* p : corner) out.box.Add(*p);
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
