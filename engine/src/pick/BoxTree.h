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

// A ray with what the slab test needs precomputed. Parameters are along
// direction as given (not normalised), from origin.
struct BoxRay {
    BoxRay(const TQ3Point3D& origin, const TQ3Vector3D& direction);
    float origin[3];
    float inverse[3];
};

// The nearest parameter at which the ray enters the box within [0, far];
// false when it does not. A NaN from a ray lying in a slab's plane keeps
// the box (the test only ever errs toward visiting).
inline bool EntersBox(const BoxRay& ray, const float* min, const float* max, float far, float* near) {
    float tNear = 0.0f, tFar = far;
    for (int axis = 0; axis < 3; ++axis) {
        float lo = (min[axis] - ray.origin[axis]) * ray.inverse[axis];
        float hi = (max[axis] - ray.origin[axis]) * ray.inverse[axis];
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

    bool Empty() const { return nodes_.empty(); }
    const Box3& Bounds() const { return bounds_; }

    // The items in leaf order: each leaf holds a run of them.
    const std::vector<uint32_t>& Order() const { return items_; }

    // Calls visit(first, count) with the run of Order() of every leaf the ray
    // crosses before *far, nearer leaves first; visit may lower *far
    // (nearest-hit walks).
    template <typename Visit>
    void Walk(const BoxRay& ray, float* far, Visit visit) const;

private:
    struct Node {
        float min[3];
        uint32_t first;   // leaf: first entry in items_; inner: the second child (the first follows)
        float max[3];
        uint32_t count;   // leaf: items; 0 for an inner node
    };
    struct Build;
    uint32_t Grow(Build& build, uint32_t begin, uint32_t end, int depth);

    std::vector<Node> nodes_;
    std::vector<uint32_t> items_;
    Box3 bounds_;
};

template <typename Visit>
void BoxTree::Walk(const BoxRay& ray, float* far, Visit visit) const {
    if (nodes_.empty()) return;
    uint32_t stack[128];
    int top = 0;
    float near;
    if (!EntersBox(ray, nodes_[0].min, nodes_[0].max, *far, &near)) return;
    uint32_t current = 0;
    for (;;) {
        const Node& node = nodes_[current];
        if (node.count != 0) {
            visit(node.first, node.count);
        } else {
            const uint32_t a = current + 1, b = node.first;
            // The next level is a trip to memory on a large tree: ask for it
            // while this one is tested.
            if (nodes_[a].count == 0) __builtin_prefetch(&nodes_[nodes_[a].first]);
            if (nodes_[b].count == 0) __builtin_prefetch(&nodes_[nodes_[b].first]);
            float nearA, nearB;
            const bool hitA = EntersBox(ray, nodes_[a].min, nodes_[a].max, *far, &nearA);
            const bool hitB = EntersBox(ray, nodes_[b].min, nodes_[b].max, *far, &nearB);
            if (hitA && hitB) {
                // The depth of the tree is bounded when it is built, so the stack never fills.
                if (nearA <= nearB) {
                    stack[top++] = b;
                    current = a;
                } else {
                    stack[top++] = a;
                    current = b;
                }
                continue;
            }
            if (hitA || hitB) {
                current = hitA ? a : b;
                continue;
            }
        }
        // Next pending node the ray still reaches (far may have come nearer).
        for (;;) {
            if (top == 0) return;
            current = stack[--top];
            if (EntersBox(ray, nodes_[current].min, nodes_[current].max, *far, &near)) break;
        }
    }
}

}  // namespace q3
