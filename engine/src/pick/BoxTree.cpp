#include "pick/BoxTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace q3 {
namespace {

constexpr uint32_t kLeafItems = 4;     // at most this many items end a branch at once
constexpr uint32_t kMaxLeafItems = 16; // a leaf may be this full when no split pays (a node's count is 8 bits)
constexpr int kBins = 16;
// Below this depth a branch is halved by count, so no tree is deeper than
// kSahDepth + 32 levels: the walk's fixed stack relies on it.
constexpr int kSahDepth = 60;

float HalfArea(const Box3& b) {
    if (b.Empty()) return 0.0f;
    const float x = b.max[0] - b.min[0], y = b.max[1] - b.min[1], z = b.max[2] - b.min[2];
    return x * y + y * z + z * x;
}

}  // namespace

bool Box3::Finite() const {
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(min[a]) || !std::isfinite(max[a])) return false;
    return true;
}

void Box3::Add(const TQ3Point3D& p) {
    const float c[3] = {p.x, p.y, p.z};
    if (Empty()) {
        for (int a = 0; a < 3; ++a) min[a] = max[a] = c[a];
        return;
    }
    for (int a = 0; a < 3; ++a) {
        min[a] = std::min(min[a], c[a]);
        max[a] = std::max(max[a], c[a]);
    }
}

void Box3::Add(const Box3& other) {
    if (other.Empty()) return;
    if (Empty()) {
        *this = other;
        return;
    }
    for (int a = 0; a < 3; ++a) {
        min[a] = std::min(min[a], other.min[a]);
        max[a] = std::max(max[a], other.max[a]);
    }
}

Box3 Box3::Padded() const {
    if (Empty()) return *this;
    float size = 0.0f;
    for (int a = 0; a < 3; ++a)
        size = std::max({size, max[a] - min[a], std::fabs(min[a]), std::fabs(max[a])});
    // Far above the rounding of the ray and triangle arithmetic (a few ulps
    // of the coordinates), far below anything a pixel can tell apart.
    const float pad = size * 1e-5f + std::numeric_limits<float>::min();
    Box3 out = *this;
    for (int a = 0; a < 3; ++a) {
        out.min[a] -= pad;
        out.max[a] += pad;
    }
    return out;
}

BoxRay::BoxRay(const TQ3Point3D& o, const TQ3Vector3D& d, float slack) {
    const float origin[3] = {o.x, o.y, o.z};
    const float dir[3] = {d.x, d.y, d.z};
    float longest = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // 1/0 is an infinity of the right sign: the slab is then all or nothing.
        inverse[a] = 1.0f / dir[a];
        low[a] = origin[a] + slack;
        high[a] = origin[a] - slack;
        longest = std::max(longest, std::fabs(dir[a]));
    }
    // The slack as a parameter: a length over the direction's smallest
    // possible length along its longest axis (no slack for a ray of no
    // direction, which enters nothing anyway).
    farSlack = longest > 0.0f ? 2.0f * slack / longest : 0.0f;
    if (!std::isfinite(farSlack)) farSlack = INFINITY;
}

float RaySlack(const TQ3Point3D& o, const TQ3Vector3D& d, float extent, float condition) {
    (void)d;
    const float largest = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z), extent});
    // 2^-23 a rounding; 256 of them covers the ray-triangle test's few dozen
    // operations with a wide margin, and stays far below a pixel.
    const float slack = largest * condition * (256.0f * std::numeric_limits<float>::epsilon());
    return std::isfinite(slack) ? slack : INFINITY;
}

struct BoxTree::Build {
    std::vector<Box3> boxes;
    std::vector<float> centres;   // 3 per item
    std::vector<uint32_t>& items;
};

BoxTree::BoxTree(const std::vector<Box3>& boxes) {
    Build build{{}, {}, items_};
    build.boxes.reserve(boxes.size());
    build.centres.resize(boxes.size() * 3);
    items_.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        build.boxes.push_back(boxes[i].Padded());
        const Box3& b = build.boxes.back();
        if (b.Empty() || !b.Finite()) continue;
        for (int a = 0; a < 3; ++a) build.centres[3 * i + a] = 0.5f * (b.min[a] + b.max[a]);
        items_.push_back(static_cast<uint32_t>(i));
    }
    if (items_.empty()) return;
    nodes_.reserve(2 * (items_.size() / kLeafItems + 1));
    Grow(build, 0, static_cast<uint32_t>(items_.size()), 0);
    bounds_.Add(Box3{{nodes_[0].min[0], nodes_[0].min[1], nodes_[0].min[2]},
                     {nodes_[0].max[0], nodes_[0].max[1], nodes_[0].max[2]}});
    wide_.reserve(nodes_.size() / 3 + 1);
    Widen(0);
    nodes_.clear();
    nodes_.shrink_to_fit();
    wide_.shrink_to_fit();
    items_.shrink_to_fit();
}

// A four-way node over the binary node's subtree: its children, with the
// largest inner ones opened until there are four. A binary leaf at the root
// becomes a four-way node with that one leaf.
uint32_t BoxTree::Widen(uint32_t node) {
    uint32_t slots[4];
    uint32_t used = 0;
    if (nodes_[node].count != 0) {
        slots[used++] = node;
    } else {
        slots[used++] = node + 1;
        slots[used++] = nodes_[node].first;
    }
    while (used < 4) {
        int open = -1;
        float largest = -1.0f;
        for (uint32_t s = 0; s < used; ++s) {
            const Node& n = nodes_[slots[s]];
            if (n.count != 0) continue;
            const Box3 b{{n.min[0], n.min[1], n.min[2]}, {n.max[0], n.max[1], n.max[2]}};
            if (HalfArea(b) > largest) {
                largest = HalfArea(b);
                open = int(s);
            }
        }
        if (open < 0) break;
        const uint32_t opened = slots[open];
        slots[open] = opened + 1;
        slots[used++] = nodes_[opened].first;
    }
    const uint32_t index = static_cast<uint32_t>(wide_.size());
    wide_.push_back(Wide{});
    wide_[index].children = static_cast<uint8_t>(used);
    for (uint32_t s = 0; s < used; ++s) {
        const Node& n = nodes_[slots[s]];
        uint32_t child = n.first;
        if (n.count == 0) child = Widen(slots[s]);
        Wide& w = wide_[index];
        for (int a = 0; a < 3; ++a) {
            w.min[a][s] = n.min[a];
            w.max[a][s] = n.max[a];
        }
        w.child[s] = child;
        w.count[s] = static_cast<uint8_t>(n.count);
    }
    return index;
}

uint32_t BoxTree::Grow(Build& build, uint32_t begin, uint32_t end, int depth) {
    const uint32_t index = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(Node{});
    Box3 bounds, centres;
    for (uint32_t i = begin; i < end; ++i) {
        const uint32_t item = items_[i];
        bounds.Add(build.boxes[item]);
        const float* c = &build.centres[3 * item];
        centres.Add(TQ3Point3D{c[0], c[1], c[2]});
    }
    const uint32_t count = end - begin;
    auto makeLeaf = [&] {
        Node& node = nodes_[index];
        for (int a = 0; a < 3; ++a) {
            node.min[a] = bounds.min[a];
            node.max[a] = bounds.max[a];
        }
        node.first = begin;
        node.count = count;
        return index;
    };
    if (count <= kLeafItems) return makeLeaf();

    int axis = -1;
    float split = 0.0f;
    if (depth < kSahDepth) {
        // Binned surface-area split: the cheapest of kBins - 1 planes per axis.
        const float leafCost = float(count);
        float bestCost = std::numeric_limits<float>::infinity();
        for (int a = 0; a < 3; ++a) {
            const float lo = centres.min[a], extent = centres.max[a] - lo;
            if (!(extent > 0.0f)) continue;
            Box3 binBox[kBins];
            uint32_t binCount[kBins] = {};
            for (uint32_t i = begin; i < end; ++i) {
                const uint32_t item = items_[i];
                // Divided first: a tiny extent must not make the scale infinite
                // (0 x inf is not a number), nor a vast one the offset; what is
                // not a number or beyond the ends goes to the end bins.
                const float t = (build.centres[3 * item + a] - lo) / extent * float(kBins);
                const int bin = t > 0.0f ? (t < float(kBins) ? std::min(kBins - 1, int(t)) : kBins - 1) : 0;
                binBox[bin].Add(build.boxes[item]);
                ++binCount[bin];
            }
            float rightArea[kBins];
            uint32_t rightCount[kBins];
            Box3 right;
            uint32_t n = 0;
            for (int b = kBins - 1; b > 0; --b) {
                right.Add(binBox[b]);
                n += binCount[b];
                rightArea[b] = HalfArea(right);
                rightCount[b] = n;
            }
            Box3 left;
            uint32_t m = 0;
            for (int b = 0; b < kBins - 1; ++b) {
                left.Add(binBox[b]);
                m += binCount[b];
                if (m == 0 || rightCount[b + 1] == 0) continue;
                const float cost = HalfArea(left) * float(m) + rightArea[b + 1] * float(rightCount[b + 1]);
                if (cost < bestCost) {
                    bestCost = cost;
                    axis = a;
                    split = lo + extent * (float(b + 1) / float(kBins));
                }
            }
        }
        const float area = HalfArea(bounds);
        if (axis >= 0 && area > 0.0f && 1.0f + bestCost / area >= leafCost && count <= kMaxLeafItems)
            return makeLeaf();
    }

    uint32_t middle = begin;
    if (axis >= 0) {
        const uint32_t* first = items_.data() + begin;
        middle = begin + static_cast<uint32_t>(
                             std::partition(items_.data() + begin, items_.data() + end,
                                            [&](uint32_t item) { return build.centres[3 * item + axis] < split; }) -
                             first);
    }
    if (middle == begin || middle == end) {
        // No plane separates the centres (or the tree is deep): halve by count
        // along the widest axis of the centres.
        int wide = 0;
        for (int a = 1; a < 3; ++a)
            if (centres.max[a] - centres.min[a] > centres.max[wide] - centres.min[wide]) wide = a;
        middle = begin + count / 2;
        std::nth_element(items_.data() + begin, items_.data() + middle, items_.data() + end,
                         [&](uint32_t x, uint32_t y) { return build.centres[3 * x + wide] < build.centres[3 * y + wide]; });
    }
    Grow(build, begin, middle, depth + 1);
    const uint32_t second = Grow(build, middle, end, depth + 1);
    Node& node = nodes_[index];
    for (int a = 0; a < 3; ++a) {
        node.min[a] = bounds.min[a];
        node.max[a] = bounds.max[a];
    }
    node.first = second;
    node.count = 0;
    return index;
}

}  // namespace q3
