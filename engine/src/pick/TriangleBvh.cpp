/*
 * Finds the nearest triangle a ray hits, either by scanning the whole mesh or by walking a box
 * tree. Both ways end in the same single-triangle test and the same tie rule, so the order in
 * which triangles are visited does not change the answer. Triangles that cannot be boxed stay out
 * of the tree in a separate list, which a tree search tests first. The box of a mesh can also be
 * had without building a tree, by the same rule for what can be boxed.
 */
#include "pick/TriangleBvh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace q3 {
namespace {

// The index is set before the comparison because Beats settles equal distances by it: with
// triangle 9 held at t = 5, triangle 4 at t = 5 replaces it.
[[gnu::always_inline]] inline void Offer(const ObjectRay& ray, const MeshView& mesh, TQ3Uns32 i, TriangleHit* best) {
    const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
    TriangleHit hit;
    if (!IntersectTriangle(ray, mesh.points[idx[0]], mesh.points[idx[1]], mesh.points[idx[2]], &hit)) return;
    hit.triangle = i;
    if (hit.Beats(*best)) *best = hit;
}

}  // namespace

namespace {

using Lanes = float __attribute__((vector_size(16)));
using LaneBits = int32_t __attribute__((vector_size(16)));

// The tests of IntersectTriangle before its culling, four triangles side by
// side, each lane by the very operations IntersectTriangle makes (the file
// is built without contracting them): a lane is set exactly when the
// triangle passes them.
int PassingLanes(const ObjectRay& ray, const MeshView& mesh, TQ3Uns32 first) {
    // Reads triangles first to first + 3, so the caller must have four left.
    const TQ3TriMeshTriangleData* tri = mesh.triangles + first;
    const TQ3Point3D* p = mesh.points;
    auto corner = [&](int k, float TQ3Point3D::*axis) {
        return Lanes{p[tri[0].pointIndices[k]].*axis, p[tri[1].pointIndices[k]].*axis, p[tri[2].pointIndices[k]].*axis,
                     p[tri[3].pointIndices[k]].*axis};
    };
    const Lanes ax = corner(0, &TQ3Point3D::x), ay = corner(0, &TQ3Point3D::y), az = corner(0, &TQ3Point3D::z);
    const Lanes bx = corner(1, &TQ3Point3D::x), by = corner(1, &TQ3Point3D::y), bz = corner(1, &TQ3Point3D::z);
    const Lanes cx = corner(2, &TQ3Point3D::x), cy = corner(2, &TQ3Point3D::y), cz = corner(2, &TQ3Point3D::z);
    auto all = [](float value) { return Lanes{value, value, value, value}; };
    const Lanes dx = all(ray.direction.x), dy = all(ray.direction.y), dz = all(ray.direction.z);
    const Lanes e1x = bx - ax, e1y = by - ay, e1z = bz - az;
    const Lanes e2x = cx - ax, e2y = cy - ay, e2z = cz - az;
    const Lanes px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
    const Lanes det = e1x * px + e1y * py + e1z * pz;
    // A zero determinant gives an infinity or NaN here instead of an early return; the magnitude
    // test below rejects that lane.
    const Lanes inv = 1.0f / det;
    const Lanes sx = all(ray.origin.x) - ax, sy = all(ray.origin.y) - ay, sz = all(ray.origin.z) - az;
    const Lanes u = (sx * px + sy * py + sz * pz) * inv;
    const Lanes qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
    const Lanes v = (dx * qx + dy * qy + dz * qz) * inv;
    const Lanes t = (e2x * qx + e2y * qy + e2z * qz) * inv;
    const Lanes magnitude = reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(det) & 0x7FFFFFFF);
    const Lanes tMagnitude = reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(t) & 0x7FFFFFFF);
    // Comparisons with NaN are false, so such a lane fails, and the bound on t's magnitude shuts
    // out infinity.
    const LaneBits pass = (magnitude >= 1e-20f) & (u >= 0.0f) & (u <= 1.0f) & (v >= 0.0f) & (u + v <= 1.0f) &
                          (t >= 0.0f) & (tMagnitude <= std::numeric_limits<float>::max());
    // A passing lane has all bits set, so each mask keeps one bit: lanes 1 and 3 passing give 2 |
    // 8 = 10.
    return (pass[0] & 1) | (pass[1] & 2) | (pass[2] & 4) | (pass[3] & 8);
}

}  // namespace

TriangleHit NearestByLoop(const ObjectRay& ray, const MeshView& mesh) {
    TriangleHit best;
    // Four at a time through the side-by-side tests; only the few that pass
    // them are offered (and tested once more, with culling), in order.
    TQ3Uns32 i = 0;
    // Takes the set bits lowest first: 10 offers i + 1, becomes 8, offers i + 3, becomes 0.
    for (; i + 4 <= mesh.numTriangles; i += 4)
        for (int passing = PassingLanes(ray, mesh, i); passing != 0; passing &= passing - 1)
            Offer(ray, mesh, i + TQ3Uns32(__builtin_ctz(unsigned(passing))), &best);
    // The remainder of up to three triangles: of 10, these are 8 and 9.
    for (; i < mesh.numTriangles; ++i) Offer(ray, mesh, i, &best);
    return best;
}

std::vector<BoxEntry> TriangleBvh::TriangleEntries(const MeshView& mesh, std::vector<TQ3Uns32>* loose) {
    std::vector<BoxEntry> entries(mesh.numTriangles);
    size_t held = 0;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        // A slot is kept only when its triangle can be boxed; otherwise the next triangle reuses
        // it, leaving no gaps before the final resize.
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
    // Nearest sizes the ray's slack by this: a box from -3 to 2 on its widest axis gives 3.
    // Without boxed triangles it stays 0.
    if (!b.Empty())
        for (int k = 0; k < 3; ++k) extent_ = std::max({extent_, std::fabs(b.min[k]), std::fabs(b.max[k])});
    // Bytes() counts capacity, so spare room from push_back would be held and reported.
    loose_.shrink_to_fit();
}

TriangleBounds BoundTriangles(const MeshView& mesh) {
    TriangleBounds out;
    // Success here settles the mesh in one call with loose still false; otherwise the triangles
    // are sorted one by one below.
    if (BoundHeldTriangles(mesh.points, mesh.numPoints, mesh.triangles, mesh.numTriangles, &out.box)) return out;
    BoxEntry entry;
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        const TQ3Point3D* corner[3] = {&mesh.points[idx[0]], &mesh.points[idx[1]], &mesh.points[idx[2]]};
        if (!TriangleEntry(*corner[0], *corner[1], *corner[2], i, &entry)) {
            out.loose = true;
            continue;
        }
        // The entry serves only for the verdict; the box grows by the corners themselves.
        for (const TQ3Point3D* p : corner) out.box.Add(*p);
    }
    return out;
}

TriangleHit TriangleBvh::Nearest(const ObjectRay& ray, const MeshView& mesh) const {
    TriangleHit best;
    // No box leads to these, so they are tested whatever the ray; a hit among them already
    // shortens the walk.
    for (TQ3Uns32 i : loose_) Offer(ray, mesh, i, &best);
    const BoxRay boxRay(ray.origin, ray.direction, RaySlack(ray.origin, ray.direction, extent_, 1.0f));
    // Leaves starting beyond the best hit so far (and the ray's slack) are
    // passed over; the slack keeps a leaf holding an equally near triangle in reach.
    float far = best.found ? best.t : INFINITY;
    const std::vector<uint32_t>& order = tree_.Order();
    // Walk is given far by address, so each nearer hit lowers the limit for the leaves still to
    // come. Leaf positions go through order to reach mesh triangle indices.
    tree_.Walk(boxRay, &far, [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) Offer(ray, mesh, order[k], &best);
        if (best.found) far = best.t;
    });
    return best;
}

}  // namespace q3
