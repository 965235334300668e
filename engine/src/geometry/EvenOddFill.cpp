/*
 * Sweeps upwards through horizontal slabs and emits up to two triangles for each filled span.
 * FillEvenOdd first gathers the heights of vertices and crossings, then keeps a list of active
 * edges while it moves from slab to slab. Cutting at those heights lets the edges' left-to-right
 * order hold throughout a slab. Both refusals come before anything is written to the output
 * vectors.
 */
#include "geometry/EvenOddFill.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace q3 {
namespace {

// Enough for faces of thousands of edges; beyond it callers cut by ears.
constexpr uint64_t kWorkLimit = uint64_t(1) << 24;

// Vertex indices with the edge's x range, kept so that the crossing search can sort and reject
// pairs cheaply.
struct Edge {
    TQ3Uns32 a, b;  // as the contour runs
    double minX, maxX;
};

std::vector<Edge> EdgesOf(const std::vector<Point2>& pts, const std::vector<Contour>& contours) {
    std::vector<Edge> edges;
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            // The remainder closes the contour: with four corners, i = 3 gives the edge from c[3]
            // back to c[0].
            TQ3Uns32 a = c[i], b = c[(i + 1) % c.size()];
            edges.push_back({a, b, std::min(pts[a].x, pts[b].x), std::max(pts[a].x, pts[b].x)});
        }
    return edges;
}

// Calls found(e, f, y) for every proper crossing of two edges, at the
// crossing's height. False when the search ran out of its work limit.
template <typename Found>
bool EachCrossing(const std::vector<Point2>& pts, std::vector<Edge> edges, Found found) {
    // With edges in order of minX, the inner loop can stop at the first edge starting right of
    // edge i, since later ones start no further left.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.minX < r.minX; });
    uint64_t work = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Point2 &p = pts[edges[i].a], &q = pts[edges[i].b];
        for (size_t j = i + 1; j < edges.size() && edges[j].minX <= edges[i].maxX; ++j) {
            if (++work > kWorkLimit) return false;
            const Point2 &r = pts[edges[j].a], &s = pts[edges[j].b];
            if (SegmentsCross(p, q, r, s)) {
                double d3 = Cross2(r, s, p), d4 = Cross2(r, s, q);
                // d3 and d4 are the signed areas of p and q against the line rs. With d3 = 2 and
                // d4 = -6, t is 0.25, a quarter of the way from p to q.
                double t = d3 / (d3 - d4);
                if (!found(p.y + t * (q.y - p.y))) return true;
            }
        }
    }
    return true;
}

}  // namespace

bool FillEvenOdd(const std::vector<Point2>& pts, const std::vector<Contour>& contours, TQ3Uns32 base,
                 std::vector<EdgePoint>& added, std::vector<std::array<TQ3Uns32, 3>>& out) {
    // The full list, horizontals included, serves the crossing search and the x extent; only
    // sloping or vertical edges take part in the sweep.
    std::vector<Edge> all = EdgesOf(pts, contours);
    // Horizontal edges bound no slab.
    std::vector<Edge> edges;
    for (const Edge& e : all)
        if (pts[e.a].y != pts[e.b].y) edges.push_back(e);
    std::vector<double> ys;
    for (const Contour& c : contours)
        for (TQ3Uns32 i : c) ys.push_back(pts[i].y);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // The vertices' slabs alone too many: refuse before the crossing search.
    if (uint64_t(ys.size()) * edges.size() > kWorkLimit) return false;
    bool finished = EachCrossing(pts, all, [&](double y) {
        ys.push_back(y);
        return ys.size() < kWorkLimit / 64;
    });
    if (!finished) return false;
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Checked again because crossings add slabs; slabs times edges bounds the sweep's work.
    if (uint64_t(ys.size()) * edges.size() > kWorkLimit) return false;
    auto low = [&](const Edge& e) { return std::min(pts[e.a].y, pts[e.b].y); };
    auto high = [&](const Edge& e) { return std::max(pts[e.a].y, pts[e.b].y); };
    // Ordered by lower end, so next only moves forward. vertexAt keys on positions in this order,
    // so edges must not be reordered afterwards.
    std::sort(edges.begin(), edges.end(), [&](const Edge& l, const Edge& r) { return low(l) < low(r); });

    auto xAt = [&](const Edge& e, double y) {
        const Point2 &a = pts[e.a], &b = pts[e.b];
        // Ends return the stored x exactly, so edges sharing a vertex meet there without rounding
        // error.
        if (y == a.y) return a.x;
        if (y == b.y) return b.x;
        return a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
    };
    // The vertex where edge e meets height ys[s]: an end, or a new one.
    std::unordered_map<uint64_t, TQ3Uns32> made;
    const size_t firstAdded = added.size();
    auto vertexAt = [&](size_t e, size_t s) {
        const Edge& edge = edges[e];
        double y = ys[s];
        if (y == pts[edge.a].y) return edge.a;
        if (y == pts[edge.b].y) return edge.b;
        // Edge in the upper half, height in the lower, so the slabs below and above a boundary
        // share one vertex per edge.
        uint64_t key = uint64_t(e) << 32 | s;
        auto found = made.find(key);
        if (found != made.end()) return found->second;
        TQ3Uns32 index = base + static_cast<TQ3Uns32>(added.size());
        float t = static_cast<float>((y - pts[edge.a].y) / (pts[edge.b].y - pts[edge.a].y));
        added.push_back({edge.a, edge.b, t});
        made.emplace(key, index);
        return index;
    };

    // Slivers thinner than a millionth of the polygon (at crossings, where two
    // edges meet) are dropped: in float they would have no area or flip.
    double minX = INFINITY, maxX = -INFINITY, minY = ys.front(), maxY = ys.back();
    for (const Edge& e : all) minX = std::min(minX, e.minX), maxX = std::max(maxX, e.maxX);
    const double thin = 1e-6 * std::max(maxX - minX, maxY - minY);
    auto solid = [&](const Point2& a, const Point2& b, const Point2& c) {
        double area2 = Cross2(a, b, c);
        double longest = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y),
                                   std::hypot(a.x - c.x, a.y - c.y)});
        // area2 is the longest side times the height over it, so this compares that height with
        // thin. In a polygon 10 across, thin is 1e-5.
        return area2 > 0 && area2 > thin * longest;
    };

    const size_t firstOut = out.size();
    std::vector<size_t> active;
    size_t next = 0;
    struct Crossing {
        size_t edge;
        double x0, x1;
    };
    std::vector<Crossing> row;
    for (size_t s = 0; s + 1 < ys.size(); ++s) {
        const double y0 = ys[s], y1 = ys[s + 1];
        while (next < edges.size() && low(edges[next]) <= y0) active.push_back(next++);
        // Every vertex height is in ys, so an edge left after this reaches at least y1 and spans
        // the whole slab.
        active.erase(std::remove_if(active.begin(), active.end(), [&](size_t e) { return high(edges[e]) <= y0; }),
                     active.end());
        row.clear();
        for (size_t e : active) row.push_back({e, xAt(edges[e], y0), xAt(edges[e], y1)});
        // Compares x at mid-height, doubled. Edges rising from one vertex at x = 0 to -1 and 1 tie
        // at y0, but their sums -1 and 1 order them.
        std::sort(row.begin(), row.end(),
                  [](const Crossing& l, const Crossing& r) { return l.x0 + l.x1 < r.x0 + r.x1; });
        for (size_t k = 0; k + 1 < row.size(); k += 2) {
            const Crossing &l = row[k], &r = row[k + 1];
            const Point2 l0{l.x0, y0}, r0{r.x0, y0}, r1{r.x1, y1}, l1{l.x1, y1};
            TQ3Uns32 il0 = vertexAt(l.edge, s), ir0 = vertexAt(r.edge, s);
            TQ3Uns32 ir1 = vertexAt(r.edge, s + 1), il1 = vertexAt(l.edge, s + 1);
            // The span is split along the diagonal from l0 to r1. Where both edges start at one
            // vertex, this half is empty and only the other is emitted.
            if (il0 != ir0 && ir0 != ir1 && solid(l0, r0, r1)) out.push_back({il0, ir0, ir1});
            if (il0 != il1 && ir1 != il1 && solid(l0, r1, l1)) out.push_back({il0, ir1, il1});
        }
    }
    // Without triangles nothing refers to the new vertices, so they are taken back; earlier
    // entries of added stay.
    if (out.size() == firstOut) added.resize(firstAdded);
    return true;
}

}  // namespace q3
