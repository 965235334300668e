// The triangles of one mesh in a box tree, in the mesh's own space, and the
// one ray-triangle test that both the tree and the plain loop use, so that
// the two find the same triangle to the bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "math/MathUtil.h"
#include "pick/BoxTree.h"
#include "render/RenderPass.h"

namespace q3 {

// A pick ray carried into a mesh's space. t is measured along direction as
// given, so it is the same parameter as along the world ray it came from.
struct ObjectRay {
    TQ3Point3D origin{};
    TQ3Vector3D direction{};
    bool cull = false;        // back faces are not hit
    bool clockwise = false;   // front faces wind clockwise in this space
};

struct TriangleHit {
    bool found = false;
    float t = 0.0f;
    TQ3Uns32 triangle = 0;
    float u = 0.0f, v = 0.0f;   // barycentric weights of the second and third corners

    // Nearer wins; at equal t the lower triangle index, as a loop in order would keep.
    bool Beats(const TriangleHit& other) const {
        return found && (!other.found || t < other.t || (t == other.t && triangle < other.triangle));
    }
};

// Moller-Trumbore with the engine's rules: no hit behind the origin, none on
// a back face when culling, none that is not finite.
inline bool IntersectTriangle(const ObjectRay& ray, const TQ3Point3D& a, const TQ3Point3D& b, const TQ3Point3D& c,
                       TriangleHit* hit) {
    TQ3Vector3D e1 = Sub(b, a), e2 = Sub(c, a);
    TQ3Vector3D p = Cross(ray.direction, e2);
    float det = Dot(e1, p);
    if (!(std::fabs(det) >= 1e-20f)) return false;
    float inv = 1.0f / det;
    TQ3Vector3D s = Sub(ray.origin, a);
    float u = Dot(s, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    TQ3Vector3D q = Cross(s, e1);
    float v = Dot(ray.direction, q) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f)) return false;
    float t = Dot(e2, q) * inv;
    if (!(t >= 0.0f) || !std::isfinite(t)) return false;
    if (ray.cull) {
        TQ3Vector3D front = Cross(e1, e2);
        if (ray.clockwise) front = Scale(front, -1.0f);
        if (!(Dot(front, ray.direction) < 0.0f)) return false;
    }
    hit->found = true;
    hit->t = t;
    hit->u = u;
    hit->v = v;
    return true;
}


// The nearest hit of every triangle in order: what the tree must agree with.
// Triangles go four at a time through IntersectTriangle's tests side by
// side, lane by lane the same operations (TriangleBvh.cpp is built without
// fused multiply-adds), and only those that pass are tested one by one.
TriangleHit NearestByLoop(const ObjectRay& ray, const MeshView& mesh);

class TriangleBvh {
public:
    explicit TriangleBvh(const MeshView& mesh);
    // About how many plain loops over a mesh of that many triangles cost as
    // much as building its tree (at most 255).
    static unsigned LoopsPerBuild(TQ3Uns32 triangles) { return BoxTree::BuildPasses(triangles); }

    // The nearest hit, as NearestByLoop finds it, over the mesh the tree was built from.
    TriangleHit Nearest(const ObjectRay& ray, const MeshView& mesh) const;
    // The triangles' box (padded); empty for a mesh without triangles.
    const Box3& Bounds() const { return tree_.Bounds(); }
    // Whether some triangle is outside every box; Bounds() then says nothing about it.
    bool HasLoose() const { return !loose_.empty(); }
    // The memory the tree holds, in bytes.
    size_t Bytes() const { return tree_.Bytes() + loose_.capacity() * sizeof(TQ3Uns32); }

private:
    // Each triangle's padded box; the triangles no box can hold go to loose.
    static std::vector<BoxEntry> TriangleEntries(const MeshView& mesh, std::vector<TQ3Uns32>* loose);
    // Triangles no box holds (a point not finite, or so far out that the
    // padded box is not): always tested. Made with the tree's boxes, so before it.
    std::vector<TQ3Uns32> loose_;
    BoxTree tree_;
    float extent_ = 0.0f;   // the largest magnitude of the tree's corners
};

// The box of a mesh's triangles, and whether some triangle is outside every
// box a tree could give it (a point not finite, or a box so far out that
// padding it is not): what a group's plan needs to know of a mesh without
// building its tree.
struct TriangleBounds {
    Box3 box;
    bool loose = false;
};
TriangleBounds BoundTriangles(const MeshView& mesh);

}  // namespace q3
