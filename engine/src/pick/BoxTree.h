// A bounding volume hierarchy over boxes (binned surface-area splits), and
// the ray walk through it. The triangles of a mesh and the members of a
// group are both found through one: a ray visits only the leaves whose
// boxes it crosses.
#pragma once

#include <cstdint>
#include <vector>

#include "Q3Engine.h"

namespace q3 {

struct Box3 {
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {-1.0f, -1.0f, -1.0f};   // empty until a point is added

    bool Empty() const { return !(min[0] <= max[0] && min[1] <= max[1] && min[2] <= max[2]); }
    bool Finite() const;
    void Add(const TQ3Point3D& p);
    void Add(const Box3& other);
    // Grown by a small part of its size and place, so that a ray that the
    // exact tests would count as touching something inside never misses it
    // through rounding.
    Box3 Padded() const;
};

// An item as a tree's build takes it: its box padded (as Box3::Padded pads)
// and finite, with the box's centre.
struct BoxEntry {
    float min[3], max[3], centre[3];
    uint32_t item;
};

// The entry for the triangle over a, b, c, padded in the one pass that
// bounds it; false when a tree cannot hold it (a point not finite, or the
// padded box not).
bool TriangleEntry(const TQ3Point3D& a, const TQ3Point3D& b, const TQ3Point3D& c, uint32_t item, BoxEntry* entry);

// The box of the triangles' corners (as Box3::Add takes them in order),
// when every point is finite and the points' box padded is too: a tree then
// holds every triangle, since none's padded box reaches beyond that one.
// False, with the box unset, otherwise: the caller then asks TriangleEntry
// triangle by triangle.
bool BoundHeldTriangles(const TQ3Point3D* points, uint32_t numPoints, const TQ3TriMeshTriangleData* triangles,
                        uint32_t numTriangles, Box3* box);

// A ray with what the slab test needs precomputed. Parameters are along
// direction as given (not normalised), from origin.
//
// The exact tests of what a box holds round in the space they run in: a
// ray carried there from far away, or through a badly conditioned
// transform, has coordinates far larger than the boxes, and its rounding
// with them. slack (a length in this space) grows every box by that much
// on every side, and far by slack along the ray, so that no box is passed
// over that holds something those tests count as hit, or as hit as near.
struct BoxRay {
    BoxRay(const TQ3Point3D& origin, const TQ3Vector3D& direction, float slack = 0.0f);
    float low[3];       // origin + slack: a box's min is measured from here
    float high[3];      // origin - slack: a box's max is measured from here
    float inverse[3];
    float farSlack;     // slack in the ray's parameter
};

// The slack a ray needs among coordinates as large as extent (the largest
// magnitude of the boxes' corners): a few hundred roundings of the largest
// coordinate the exact tests meet (the ray's origin, the boxes, the points
// where they meet), times how much a transform between the spaces can
// magnify a rounding (condition, 1 for none).
float RaySlack(const TQ3Point3D& origin, const TQ3Vector3D& direction, float extent, float condition);

// The nearest parameter at which the ray enters the box within [0, far]
// (far grown by the ray's slack); false when it does not. A NaN from a ray
// lying in a slab's plane keeps the box (the test only ever errs toward
// visiting).
inline bool EntersBox(const BoxRay& ray, const float* min, const float* max, float far, float* near) {
    float tNear = 0.0f, tFar = far + ray.farSlack;
    for (int axis = 0; axis < 3; ++axis) {
        float lo = (min[axis] - ray.low[axis]) * ray.inverse[axis];
        float hi = (max[axis] - ray.high[axis]) * ray.inverse[axis];
        if (lo > hi) {
            float swap = lo;
            lo = hi;
            hi = swap;
        }
        if (lo > tNear) tNear = lo;
        if (hi < tFar) tFar = hi;
        if (tNear > tFar) return false;
    }
    *near = tNear;
    return true;
}

class BoxTree {
public:
    // Builds over item boxes (empty boxes, and boxes not finite once padded,
    // are left out: the caller tests such items itself). Items are named by
    // their index.
    explicit BoxTree(const std::vector<Box3>& boxes);
    // Builds over entries already padded and finite (every one is held).
    explicit BoxTree(std::vector<BoxEntry> entries);

    // About how many passes of a ray test over that many items (triangles)
    // cost as much as building a tree over them (measured against the plain
    // triangle loop: six to twelve for the sorted builds, thirty to fifty
    // for the binned ones).
    static unsigned BuildPasses(size_t items);

    bool Empty() const { return wide_.empty(); }
    const Box3& Bounds() const { return bounds_; }

    // The items in leaf order: each leaf holds a run of them.
    const std::vector<uint32_t>& Order() const { return items_; }
    // The memory the tree holds, in bytes.
    size_t Bytes() const { return wide_.capacity() * sizeof(Wide) + items_.capacity() * sizeof(uint32_t); }

    // Calls visit(first, count) with the run of Order() of every leaf the ray
    // crosses before *far (and its slack), nearer leaves first; visit may
    // lower *far (nearest-hit walks).
    template <typename Visit>
    void Walk(const BoxRay& ray, float* far, Visit visit) const;

private:
    // Built as a binary tree, then walked as a tree of four-way nodes: half
    // the levels, so half the trips to memory on a large tree.
    struct Node {
        float min[3];
        uint32_t first;   // leaf: first entry in items_; inner: the second child (the first follows)
        float max[3];
        uint32_t count;   // leaf: items; 0 for an inner node
    };
    struct Wide {
        float min[3][4];     // per axis, per child
        float max[3][4];
        uint32_t child[4];   // a leaf's first entry in items_, or an inner child's index in wide_
        uint8_t count[4];    // a leaf's items (at most kMaxLeafItems); 0 for an inner child
        uint8_t children;    // slots in use, 1 to 4
    };
    struct Build;
    void Grow(Build& build);
    uint32_t Grow(Build& build, std::vector<Node>& nodes, uint32_t begin, uint32_t end, int depth);
    uint32_t GrowBoth(Build& build, std::vector<Node>& nodes, uint32_t begin, uint32_t middle, uint32_t end, int depth);
    void Sort(Build& build, std::vector<uint32_t>& codes);
    uint32_t GrowSorted(Build& build, const std::vector<uint32_t>& codes, std::vector<Node>& nodes, uint32_t begin,
                        uint32_t end);
    uint32_t Widen(uint32_t node);

    std::vector<Node> nodes_;   // the binary tree, while building
    std::vector<Wide> wide_;
    std::vector<uint32_t> items_;
    Box3 bounds_;
};

template <typename Visit>
void BoxTree::Walk(const BoxRay& ray, float* far, Visit visit) const {
    if (wide_.empty()) return;
    struct Pending {
        float near;
        uint32_t child, count;
    };
    // Each level pushes at most three more than it takes, and the depth is
    // bounded when the tree is built (see BoxTree.cpp), so this never fills.
    Pending stack[320];
    int top = 0;
    float near;
    if (!EntersBox(ray, bounds_.min, bounds_.max, *far, &near)) return;
    stack[top++] = {near, 0, 0};
    while (top > 0) {
        const Pending p = stack[--top];
        const float reach = *far + ray.farSlack;
        if (p.near > reach) continue;
        if (p.count != 0) {
            visit(p.child, p.count);
            continue;
        }
        const Wide& node = wide_[p.child];
        // The four slab tests side by side; a ray lying in a padded face's
        // plane may go either way here, and can hit nothing inside anyway.
        float tNear[4] = {0.0f, 0.0f, 0.0f, 0.0f}, tFar[4] = {reach, reach, reach, reach};
        for (int axis = 0; axis < 3; ++axis)
            for (int c = 0; c < 4; ++c) {
                const float lo = (node.min[axis][c] - ray.low[axis]) * ray.inverse[axis];
                const float hi = (node.max[axis][c] - ray.high[axis]) * ray.inverse[axis];
                const float enter = lo < hi ? lo : hi, leave = lo < hi ? hi : lo;
                tNear[c] = enter > tNear[c] ? enter : tNear[c];
                tFar[c] = leave < tFar[c] ? leave : tFar[c];
            }
        Pending hit[4];
        int hits = 0;
        for (uint32_t c = 0; c < node.children; ++c) {
            if (!(tNear[c] <= tFar[c])) continue;
            const float childNear = tNear[c];
            if (node.count[c] == 0) __builtin_prefetch(&wide_[node.child[c]]);
            // Kept nearest last, so that the nearest is taken first.
            int at = hits++;
            while (at > 0 && hit[at - 1].near < childNear) {
                hit[at] = hit[at - 1];
                --at;
            }
            hit[at] = {childNear, node.child[c], node.count[c]};
        }
        for (int h = 0; h < hits; ++h) stack[top++] = hit[h];
    }
}

}  // namespace q3
