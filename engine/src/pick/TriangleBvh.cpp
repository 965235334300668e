/*
 * Finds the nearest triangle a ray hits in a mesh, by a plain loop or through a box tree. The
 * constructor copies the corners in the tree's leaf order and lists apart the triangles that no
 * box can hold. Nearest tests that list and then walks the tree; as Beats settles ties by triangle
 * index, the order of visits does not change the result.
 */
#include "pick/TriangleBvh.h"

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

std::vector<Box3> TriangleBvh::TriangleBoxes(const MeshView& mesh) {
    std::vector<Box3> boxes(mesh.numTriangles);
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i)
        for (TQ3Uns32 corner : mesh.triangles[i].pointIndices) boxes[i].Add(mesh.points[corner]);
    return boxes;
}

TriangleBvh::TriangleBvh(const MeshView& mesh) : tree_(TriangleBoxes(mesh)) {
    // Slot k of the order owns corners 3k to 3k + 2, so slot 2 has 6, 7 and 8; Nearest reads them
    // by the same rule.
    corners_.reserve(tree_.Order().size() * 3);
    for (uint32_t i : tree_.Order())
        for (TQ3Uns32 corner : mesh.triangles[i].pointIndices) corners_.push_back(mesh.points[corner]);
    for (TQ3Uns32 i = 0; i < mesh.numTriangles; ++i) {
        const TQ3Uns32* idx = mesh.triangles[i].pointIndices;
        Box3 box;
        for (int k = 0; k < 3; ++k) box.Add(mesh.points[idx[k]]);
        const bool held = FinitePoint(mesh.points[idx[0]]) && FinitePoint(mesh.points[idx[1]]) &&
                          FinitePoint(mesh.points[idx[2]]) && box.Padded().Finite();
        if (!held) loose_.push_back(i);
    }
}

TriangleHit TriangleBvh::Nearest(const ObjectRay& ray, const MeshView& mesh) const {
    TriangleHit best;
    // The loose triangles go first, so that a hit among them already shortens the walk.
    for (TQ3Uns32 i : loose_) Offer(ray, mesh, i, &best);
    const BoxRay boxRay(ray.origin, ray.direction);
    // Leaves starting beyond the best hit so far are passed over; the padding
    // of the boxes keeps a leaf holding an equally near triangle in reach.
    float far = best.found ? best.t : INFINITY;
    const std::vector<uint32_t>& order = tree_.Order();
    tree_.Walk(boxRay, &far, [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) {
            const TQ3Point3D* c = &corners_[3 * size_t(k)];
            TriangleHit hit;
            if (!IntersectTriangle(ray, c[0], c[1], c[2], &hit)) continue;
            // Turns the leaf slot back into the mesh's index, which Beats needs for ties and the
            // caller for uvs.
            hit.triangle = order[k];
            // Points into this tree's own storage, so the hit must not outlive the tree.
            hit.corners = c;
            if (hit.Beats(best)) best = hit;
        }
        if (best.found) far = best.t;
    });
    return best;
}

}  // namespace q3
