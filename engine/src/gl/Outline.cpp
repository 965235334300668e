/*
 * Finds the edges a wireframe can leave out by sorting. Each triangle corner contributes one edge
 * record, sorting brings the records of a shared edge together, and a pair whose face normals
 * agree has both its flags cleared. All other edges keep the 1 they start with.
 */
#include "gl/Outline.h"

#include <algorithm>
#include <cmath>

namespace q3::gl {

namespace {

struct EdgeUse {
    uint64_t key;     // (smaller index << 32) | larger index
    uint32_t triangle;
    uint32_t corner;  // the edge runs from this corner to the next
    bool operator<(const EdgeUse& o) const { return key < o.key || (key == o.key && triangle < o.triangle); }
};

// Unit normal from the cross product of two sides. A triangle without area gives the zero vector,
// whose dot product with any normal is 0, so its edges stay visible.
TQ3Vector3D FaceNormal(const MeshView& mesh, uint32_t t) {
    const TQ3Uns32* i = mesh.triangles[t].pointIndices;
    const TQ3Point3D &a = mesh.points[i[0]], &b = mesh.points[i[1]], &c = mesh.points[i[2]];
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    TQ3Vector3D n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0f) || !std::isfinite(length)) return {0, 0, 0};
    return {n.x / length, n.y / length, n.z / length};
}

}  // namespace

void OutlineFlags(const MeshView& mesh, std::vector<uint8_t>* flags) {
    flags->assign(size_t(mesh.numTriangles) * 3, 1);
    std::vector<EdgeUse> uses;
    uses.reserve(size_t(mesh.numTriangles) * 3);
    for (uint32_t t = 0; t < mesh.numTriangles; ++t) {
        const TQ3Uns32* i = mesh.triangles[t].pointIndices;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint64_t a = i[k], b = i[(k + 1) % 3];
            // Ordering the two indices drops the edge's direction: 3 to 7 and 7 to 3 get the same
            // key.
            uses.push_back({(std::min(a, b) << 32) | std::max(a, b), t, k});
        }
    }
    std::sort(uses.begin(), uses.end());
    for (size_t first = 0; first < uses.size();) {
        size_t last = first + 1;
        while (last < uses.size() && uses[last].key == uses[first].key) ++last;
        // Border edges (one use) and edges shared by three or more triangles stay. The triangle
        // test rules out a degenerate triangle meeting itself: corners 5, 5, 8 use edge 5-8 twice.
        if (last - first == 2 && uses[first].triangle != uses[first + 1].triangle) {
            // Two triangles meeting in one plane: the edge lies inside a flat face.
            const TQ3Vector3D n = FaceNormal(mesh, uses[first].triangle);
            const TQ3Vector3D m = FaceNormal(mesh, uses[first + 1].triangle);
            // Allows a bend of about 0.8 degrees. Neighbours wound in opposite directions give
            // about -1, so their edge stays even in one plane.
            if (n.x * m.x + n.y * m.y + n.z * m.z > 0.9999f) {
                (*flags)[size_t(uses[first].triangle) * 3 + uses[first].corner] = 0;
                (*flags)[size_t(uses[first + 1].triangle) * 3 + uses[first + 1].corner] = 0;
            }
        }
        first = last;
    }
}

}  // namespace q3::gl
