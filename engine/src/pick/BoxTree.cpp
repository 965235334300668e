#include "pick/BoxTree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

namespace q3 {
namespace {

constexpr uint32_t kLeafItems = 8;     // at most this many items end a branch at once
constexpr uint32_t kMaxLeafItems = 16; // a leaf may be this full when no split pays (a node's count is 8 bits)
constexpr int kBins = 16;
// Below this depth a branch is halved by count, so no tree is deeper than
// kSahDepth + 32 levels: the walk's fixed stack relies on it.
constexpr int kSahDepth = 60;
// Halves of at least this many items, this near the root, grow on threads of their own.
constexpr uint32_t kThreadedItems = 32768;
constexpr int kThreadedDepth = 4;
// Up to this many items the tree is grown over the items sorted along a
// space-filling curve: one sort and one pass, several times cheaper than the
// binned splits, which a mesh picked once (a first pick among many meshes)
// would spend far more on than the pick itself. Beyond it the binned splits'
// better tree pays for itself over the picks.
constexpr uint32_t kSortedItems = 4096;

float HalfArea(const Box3& b) {
    if (b.Empty()) return 0.0f;
    const float x = b.max[0] - b.min[0], y = b.max[1] - b.min[1], z = b.max[2] - b.min[2];
    return x * y + y * z + z * x;
}

}  // namespace

bool Box3::Finite() const {
    // Every corner's magnitude at most the largest float (false for NaN), with no early way out to mispredict.
    bool finite = true;
    for (int a = 0; a < 3; ++a)
        finite &= (std::fabs(min[a]) <= std::numeric_limits<float>::max()) &
                  (std::fabs(max[a]) <= std::numeric_limits<float>::max());
    return finite;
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

namespace {

// A box while building: four lanes wide (the fourth unused) so that taking
// a box in is two vector min/max, with no branch a random order mispredicts.
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = int32_t __attribute__((vector_size(16)));

Lanes Load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);   // the three floats and what follows them in the same item or node
    return v;
}

Lanes Abs(Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & 0x7FFFFFFF); }

// Grows the box lo..hi (the fourth lanes 0) as Box3::Padded says: by a
// small part of the largest of its sizes and magnitudes.
[[gnu::always_inline]] inline void Pad(Lanes& lo, Lanes& hi) {
    // As `size < v ? v : size` takes them from 0: a NaN never wins, and of
    // the rest the order of taking them does not matter.
    Lanes largest = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const Lanes v : {hi - lo, Abs(lo), Abs(hi)}) largest = largest < v ? v : largest;
    const Lanes turned = __builtin_shufflevector(largest, largest, 1, 2, 0, 3);
    largest = largest < turned ? turned : largest;
    const Lanes turnedAgain = __builtin_shufflevector(largest, largest, 2, 0, 1, 3);
    largest = largest < turnedAgain ? turnedAgain : largest;
    // Far above the rounding of the ray and triangle arithmetic (a few ulps
    // of the coordinates), far below anything a pixel can tell apart.
    const float pad = largest[0] * 1e-5f + std::numeric_limits<float>::min();
    lo -= pad;
    hi += pad;
}

// Lanes whose magnitudes are at most the largest float (not NaN), as all ones.
LaneBits FiniteLanes(Lanes v) {
    const float most = std::numeric_limits<float>::max();
    return Abs(v) <= Lanes{most, most, most, most};
}

bool AllLanes(LaneBits v) { return (v[0] & v[1] & v[2] & v[3]) != 0; }

Lanes PointLanes(const TQ3Point3D& p) { return Lanes{p.x, p.y, p.z, 0.0f}; }

}  // namespace

Box3 Box3::Padded() const {
    if (Empty()) return *this;
    Lanes lo = {min[0], min[1], min[2], 0.0f}, hi = {max[0], max[1], max[2], 0.0f};
    Pad(lo, hi);
    Box3 out;
    for (int a = 0; a < 3; ++a) {
        out.min[a] = lo[a];
        out.max[a] = hi[a];
    }
    return out;
}

bool TriangleEntry(const TQ3Point3D& a, const TQ3Point3D& b, const TQ3Point3D& c, uint32_t item, BoxEntry* entry) {
    const Lanes pa = PointLanes(a), pb = PointLanes(b), pc = PointLanes(c);
    if (!AllLanes(FiniteLanes(pa) & FiniteLanes(pb) & FiniteLanes(pc))) return false;
    // Of finite corners the order of taking them does not matter (a zero's
    // sign, which it may change, the padding takes away).
    Lanes lo = pb < pa ? pb : pa, hi = pa < pb ? pb : pa;
    lo = pc < lo ? pc : lo;
    hi = hi < pc ? pc : hi;
    Pad(lo, hi);
    if (!AllLanes(FiniteLanes(lo) & FiniteLanes(hi))) return false;
    const Lanes centre = 0.5f * (lo + hi);
    // Whole lanes, each store's fourth into the next field, which the next store writes.
    static_assert(offsetof(BoxEntry, max) == 12 && offsetof(BoxEntry, centre) == 24 && sizeof(BoxEntry) == 40);
    auto* bytes = reinterpret_cast<unsigned char*>(entry);
    std::memcpy(bytes, &lo, sizeof lo);
    std::memcpy(bytes + 12, &hi, sizeof hi);
    std::memcpy(bytes + 24, &centre, sizeof centre);
    entry->item = item;
    return true;
}

bool BoundHeldTriangles(const TQ3Point3D* points, uint32_t numPoints, const TQ3TriMeshTriangleData* triangles,
                        uint32_t numTriangles, Box3* box) {
    if (numPoints == 0) return false;
    // Every point finite, and their box: one pass, no branch.
    LaneBits finite = FiniteLanes(PointLanes(points[0]));
    Lanes lo = PointLanes(points[0]), hi = lo;
    for (uint32_t i = 1; i < numPoints; ++i) {
        const Lanes p = PointLanes(points[i]);
        finite &= FiniteLanes(p);
        lo = p < lo ? p : lo;
        hi = hi < p ? p : hi;
    }
    if (!AllLanes(finite)) return false;
    Pad(lo, hi);
    if (!AllLanes(FiniteLanes(lo) & FiniteLanes(hi))) return false;
    // Each triangle's padded box lies inside that one (rounding is
    // monotonic), so all are held: the box is of the corners the triangles use.
    Box3 out;
    if (numTriangles > 0) {
        lo = hi = PointLanes(points[triangles[0].pointIndices[0]]);
        for (uint32_t t = 0; t < numTriangles; ++t)
            for (int k = 0; k < 3; ++k) {
                const Lanes p = PointLanes(points[triangles[t].pointIndices[k]]);
                lo = p < lo ? p : lo;
                hi = hi < p ? p : hi;
            }
        for (int a = 0; a < 3; ++a) {
            out.min[a] = lo[a];
            out.max[a] = hi[a];
        }
    }
    *box = out;
    return true;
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

// The items being sorted into leaves: each carries its box and centre, so
// that the build reads them in order rather than gathering them.
struct BoxTree::Build {
    using Ref = BoxEntry;
    std::vector<Ref> refs;
};

BoxTree::BoxTree(const std::vector<Box3>& boxes) {
    Build build;
    build.refs.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box3 b = boxes[i].Padded();
        if (b.Empty() || !b.Finite()) continue;
        Build::Ref ref;
        for (int a = 0; a < 3; ++a) {
            ref.min[a] = b.min[a];
            ref.max[a] = b.max[a];
            ref.centre[a] = 0.5f * (b.min[a] + b.max[a]);
        }
        ref.item = static_cast<uint32_t>(i);
        build.refs.push_back(ref);
    }
    Grow(build);
}

unsigned BoxTree::BuildPasses(size_t items) { return items <= kSortedItems ? 8 : 40; }

BoxTree::BoxTree(std::vector<BoxEntry> entries) {
    Build build;
    build.refs = std::move(entries);
    Grow(build);
}

void BoxTree::Grow(Build& build) {
    if (build.refs.empty()) return;
    nodes_.reserve(2 * (build.refs.size() / kLeafItems + 1));
    if (build.refs.size() > kLeafItems && build.refs.size() <= kSortedItems) {
        std::vector<uint32_t> codes;
        Sort(build, codes);
        GrowSorted(build, codes, nodes_, 0, static_cast<uint32_t>(build.refs.size()));
    } else {
        Grow(build, nodes_, 0, static_cast<uint32_t>(build.refs.size()), 0);
    }
    items_.reserve(build.refs.size());
    for (const Build::Ref& ref : build.refs) items_.push_back(ref.item);
    build.refs = {};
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

namespace {

struct Span {
    Lanes lo = {INFINITY, INFINITY, INFINITY, INFINITY};
    Lanes hi = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
    void Take(Lanes min, Lanes max) {
        // The same order of operands as a scalar `min < lo ? min : lo`.
        lo = min < lo ? min : lo;
        hi = max > hi ? max : hi;
    }
    void Take(const float* min, const float* max) { Take(Load(min), Load(max)); }
    void Take(const Span& other) { Take(other.lo, other.hi); }
    float HalfArea() const {
        if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return 0.0f;
        const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return x * y + y * z + z * x;
    }
};

// A node's box from a span (a template: the node is the tree's own type).
template <typename Node>
void Place(Node& node, const Span& span) {
    for (int a = 0; a < 3; ++a) {
        node.min[a] = span.lo[a];
        node.max[a] = span.hi[a];
    }
}

}  // namespace

// Grows the two halves of a split, the first at the node after this one
// and the second after it; answers the second's index. Large halves are
// grown side by side on two threads, each into nodes of its own, then
// joined in that order.
uint32_t BoxTree::GrowBoth(Build& build, std::vector<Node>& nodes, uint32_t begin, uint32_t middle, uint32_t end,
                           int depth) {
    if (depth > kThreadedDepth || middle - begin < kThreadedItems || end - middle < kThreadedItems) {
        Grow(build, nodes, begin, middle, depth);
        return Grow(build, nodes, middle, end, depth);
    }
    std::vector<Node> first, second;
    std::exception_ptr failed;
    std::thread other;
    try {
        other = std::thread([&] {
            try {
                Grow(build, first, begin, middle, depth);
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        Grow(build, first, begin, middle, depth);   // no thread to be had: in turn
    }
    try {
        Grow(build, second, middle, end, depth);
    } catch (...) {
        if (other.joinable()) other.join();
        throw;
    }
    if (other.joinable()) other.join();
    if (failed) std::rethrow_exception(failed);
    auto append = [&](const std::vector<Node>& part) {
        const uint32_t offset = static_cast<uint32_t>(nodes.size());
        for (Node n : part) {
            if (n.count == 0) n.first += offset;   // an inner node's second child moves with it
            nodes.push_back(n);
        }
        return offset;
    };
    append(first);
    return append(second);
}

uint32_t BoxTree::Grow(Build& build, std::vector<Node>& nodes, uint32_t begin, uint32_t end, int depth) {
    const uint32_t index = static_cast<uint32_t>(nodes.size());
    nodes.push_back(Node{});
    Span bounds, centres;
    const Build::Ref* refs = build.refs.data();
    for (uint32_t i = begin; i < end; ++i) {
        bounds.Take(refs[i].min, refs[i].max);
        centres.Take(refs[i].centre, refs[i].centre);
    }
    const uint32_t count = end - begin;
    auto makeLeaf = [&] {
        Node& node = nodes[index];
        Place(node, bounds);
        node.first = begin;
        node.count = count;
        return index;
    };
    if (count <= kLeafItems) return makeLeaf();

    int axis = -1;
    float split = 0.0f;
    if (depth < kSahDepth) {
        // Binned surface-area split: the cheapest of kBins - 1 planes per
        // axis, the three axes binned in one pass over the items.
        const float leafCost = float(count);
        float bestCost = std::numeric_limits<float>::infinity();
        bool binned[3];
        float extent[3], scale[3];
        for (int a = 0; a < 3; ++a) {
            extent[a] = centres.hi[a] - centres.lo[a];
            binned[a] = extent[a] > 0.0f;
            scale[a] = float(kBins) / extent[a];
        }
        Span binBox[3][kBins];
        uint32_t binCount[3][kBins] = {};
        for (uint32_t i = begin; i < end; ++i) {
            const Build::Ref& ref = refs[i];
            for (int a = 0; a < 3; ++a) {
                if (!binned[a]) continue;
                // A tiny extent makes the scale infinite and a vast one the
                // offset: what is not a number or beyond the ends goes to the
                // end bins (a poorer split, never a wrong tree).
                const float t = (ref.centre[a] - centres.lo[a]) * scale[a];
                const int bin = t > 0.0f ? (t < float(kBins) ? std::min(kBins - 1, int(t)) : kBins - 1) : 0;
                binBox[a][bin].Take(ref.min, ref.max);
                ++binCount[a][bin];
            }
        }
        for (int a = 0; a < 3; ++a) {
            if (!binned[a]) continue;
            float rightArea[kBins];
            uint32_t rightCount[kBins];
            Span right;
            uint32_t n = 0;
            for (int b = kBins - 1; b > 0; --b) {
                right.Take(binBox[a][b]);
                n += binCount[a][b];
                rightArea[b] = right.HalfArea();
                rightCount[b] = n;
            }
            Span left;
            uint32_t m = 0;
            for (int b = 0; b < kBins - 1; ++b) {
                left.Take(binBox[a][b]);
                m += binCount[a][b];
                if (m == 0 || rightCount[b + 1] == 0) continue;
                const float cost = left.HalfArea() * float(m) + rightArea[b + 1] * float(rightCount[b + 1]);
                if (cost < bestCost) {
                    bestCost = cost;
                    axis = a;
                    split = centres.lo[a] + extent[a] * (float(b + 1) / float(kBins));
                }
            }
        }
        const float area = bounds.HalfArea();
        if (axis >= 0 && area > 0.0f && 1.0f + bestCost / area >= leafCost && count <= kMaxLeafItems)
            return makeLeaf();
    }

    uint32_t middle = begin;
    Build::Ref* all = build.refs.data();
    if (axis >= 0) {
        middle = begin + static_cast<uint32_t>(std::partition(all + begin, all + end, [&](const Build::Ref& ref) {
                                                   return ref.centre[axis] < split;
                                               }) -
                                               (all + begin));
    }
    if (middle == begin || middle == end) {
        // No plane separates the centres (or the tree is deep): halve by count
        // along the widest axis of the centres.
        int wide = 0;
        for (int a = 1; a < 3; ++a)
            if (centres.hi[a] - centres.lo[a] > centres.hi[wide] - centres.lo[wide]) wide = a;
        middle = begin + count / 2;
        std::nth_element(all + begin, all + middle, all + end, [&](const Build::Ref& x, const Build::Ref& y) {
            return x.centre[wide] < y.centre[wide];
        });
    }
    const uint32_t second = GrowBoth(build, nodes, begin, middle, end, depth + 1);
    Node& node = nodes[index];
    Place(node, bounds);
    node.first = second;
    node.count = 0;
    return index;
}

namespace {

// Cells per axis of the space-filling curve: 256 (a 24-bit code) tell apart
// far more places than kSortedItems items fill, and sort in three passes of
// 256 buckets, which a mesh of a thousand triangles counts in far less time
// than it takes to pass over its items.
constexpr int kCellBits = 8;
constexpr uint32_t kCells = 1u << kCellBits;

// The bits of a cell index spread to every third place, looked up.
struct SpreadBits {
    uint32_t of[kCells];
    constexpr SpreadBits() : of() {
        for (uint32_t v = 0; v < kCells; ++v)
            for (int bit = 0; bit < kCellBits; ++bit) of[v] |= ((v >> bit) & 1u) << (3 * bit);
    }
};
constexpr SpreadBits kSpread;

}  // namespace

// Orders the items by the Morton code of their centres within the centres'
// bounds (a radix sort, stable, so equal codes keep their order) and answers
// the codes in that order.
void BoxTree::Sort(Build& build, std::vector<uint32_t>& codes) {
    const size_t n = build.refs.size();
    Span centres;
    for (const Build::Ref& ref : build.refs) centres.Take(ref.centre, ref.centre);
    float scale[3];
    for (int a = 0; a < 3; ++a) {
        const float extent = centres.hi[a] - centres.lo[a];
        scale[a] = extent > 0.0f ? float(kCells) / extent : 0.0f;
        if (!std::isfinite(scale[a])) scale[a] = 0.0f;   // a tiny extent: the axis tells nothing apart
    }
    // Each key: the code above the item's index, so that a sort of the keys is stable.
    std::vector<uint64_t> keys(2 * n);
    uint64_t* key = keys.data();
    uint64_t* other = key + n;
    const Lanes scales = {scale[0], scale[1], scale[2], 0.0f};
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f}, last = zero + float(kCells - 1);
    for (size_t i = 0; i < n; ++i) {
        // A vast extent can overflow the offset, and NaN fails both tests:
        // either way an end cell.
        Lanes t = (Load(build.refs[i].centre) - centres.lo) * scales;
        t = t > zero ? t : zero;
        t = t < last ? t : last;
        const LaneBits cell = __builtin_convertvector(t, LaneBits);
        const uint32_t code = kSpread.of[cell[0]] | (kSpread.of[cell[1]] << 1) | (kSpread.of[cell[2]] << 2);
        key[i] = (uint64_t(code) << 32) | uint64_t(i);
    }
    constexpr int kDigits = 3;
    if (n <= 64) {
        // Few items: the buckets would cost more than the comparisons.
        std::sort(key, key + n);
    } else {
        // Three passes of eight bits over the 24-bit code, counted in one read.
        uint32_t start[kDigits][kCells + 1] = {};
        for (size_t i = 0; i < n; ++i)
            for (int d = 0; d < kDigits; ++d) ++start[d][((key[i] >> (32 + kCellBits * d)) & (kCells - 1)) + 1];
        for (int d = 0; d < kDigits; ++d) {
            uint32_t* at = start[d];
            for (uint32_t b = 0; b < kCells; ++b) at[b + 1] += at[b];
            const int shift = 32 + kCellBits * d;
            for (size_t i = 0; i < n; ++i) other[at[(key[i] >> shift) & (kCells - 1)]++] = key[i];
            std::swap(key, other);
        }
    }
    std::vector<Build::Ref> sorted(n);
    codes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        sorted[i] = build.refs[uint32_t(key[i])];
        codes[i] = uint32_t(key[i] >> 32);
    }
    build.refs.swap(sorted);
}

// The tree over sorted items: each range splits where the highest bit of
// the code changes (halved by count where all its codes are equal), so no
// tree is deeper than the code's 24 bits and the 12 halvings of kSortedItems.
uint32_t BoxTree::GrowSorted(Build& build, const std::vector<uint32_t>& codes, std::vector<Node>& nodes,
                             uint32_t begin, uint32_t end) {
    const uint32_t index = static_cast<uint32_t>(nodes.size());
    nodes.push_back(Node{});
    const uint32_t count = end - begin;
    Span bounds;
    if (count <= kLeafItems) {
        for (uint32_t i = begin; i < end; ++i) bounds.Take(build.refs[i].min, build.refs[i].max);
        Node& node = nodes[index];
        Place(node, bounds);
        node.first = begin;
        node.count = count;
        return index;
    }
    uint32_t middle = begin + count / 2;
    const uint32_t differ = codes[begin] ^ codes[end - 1];
    if (differ != 0) {
        // The range shares every bit above the highest that differs: the
        // first code with that bit set starts the second half.
        const uint32_t bit = 1u << (31 - __builtin_clz(differ));
        middle = static_cast<uint32_t>(
            std::partition_point(codes.begin() + begin, codes.begin() + end, [&](uint32_t c) { return !(c & bit); }) -
            codes.begin());
    }
    GrowSorted(build, codes, nodes, begin, middle);
    const uint32_t second = GrowSorted(build, codes, nodes, middle, end);
    bounds.Take(nodes[index + 1].min, nodes[index + 1].max);
    bounds.Take(nodes[second].min, nodes[second].max);
    Node& node = nodes[index];
    Place(node, bounds);
    node.first = second;
    node.count = 0;
    return index;
}

}  // namespace q3
