#include "geometry/ContourSweep.h"

#include <algorithm>
#include <set>

namespace q3 {
namespace {

bool LexLess(const Point2& a, const Point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

struct SweepEdge {
    TQ3Uns32 left, right;  // ends in sweep order
    int contour;
    bool rightward;        // the contour runs from left to right along it
};

// Orders edges that share a stretch of the sweep line from bottom to top.
// Edges that do not cross keep one order for as long as both are on the
// line; crossing ones may be misordered, which only costs exactness.
struct BelowFirst {
    const std::vector<Point2>* pts;
    const std::vector<SweepEdge>* edges;
    bool operator()(TQ3Uns32 ia, TQ3Uns32 ib) const {
        if (ia == ib) return false;
        const SweepEdge &a = (*edges)[ia], &b = (*edges)[ib];
        const Point2 &al = (*pts)[a.left], &ar = (*pts)[a.right], &bl = (*pts)[b.left], &br = (*pts)[b.right];
        // Judged from the edge that starts first, at the other's ends.
        if (LexLess(bl, al)) {
            double o = Cross2(bl, br, al);
            if (o == 0) o = Cross2(bl, br, ar);
            if (o != 0) return o < 0;
        } else {
            double o = Same(al, bl) ? 0.0 : Cross2(al, ar, bl);
            if (o == 0) o = Cross2(al, ar, br);
            if (o != 0) return o > 0;
        }
        return ia < ib;
    }
};

struct Event {
    Point2 at;  // kept here: sorting reads no other array
    TQ3Uns32 point;
    TQ3Uns32 in, out;  // the edges ending and starting at this corner (by contour order)
    int contour;
};

}  // namespace

Nesting SweepContours(const std::vector<Point2>& pts, const std::vector<Contour>& contours,
                      const std::vector<double>& area) {
    Nesting result;
    result.depth.assign(contours.size(), 0);
    result.parent.assign(contours.size(), -1);

    std::vector<SweepEdge> edges;
    std::vector<Event> events;
    for (size_t c = 0; c < contours.size(); ++c) {
        const Contour& contour = contours[c];
        const size_t n = contour.size(), first = edges.size();
        for (size_t i = 0; i < n; ++i) {
            TQ3Uns32 a = contour[i], b = contour[(i + 1) % n];
            bool rightward = LexLess(pts[a], pts[b]);
            edges.push_back({rightward ? a : b, rightward ? b : a, static_cast<int>(c), rightward});
        }
        for (size_t i = 0; i < n; ++i)
            events.push_back({pts[contour[i]], contour[i], static_cast<TQ3Uns32>(first + (i + n - 1) % n),
                              static_cast<TQ3Uns32>(first + i), static_cast<int>(c)});
    }
    std::sort(events.begin(), events.end(), [](const Event& l, const Event& r) {
        if (LexLess(l.at, r.at)) return true;
        if (LexLess(r.at, l.at)) return false;
        return l.out < r.out;
    });

    for (size_t k = 1; k < events.size() && !result.touching; ++k)
        result.touching = Same(events[k - 1].at, events[k].at);

    using Line = std::set<TQ3Uns32, BelowFirst>;
    Line line(BelowFirst{&pts, &edges});
    std::vector<Line::iterator> place(edges.size(), line.end());
    std::vector<bool> placed(contours.size(), false);
    auto cross = [&](Line::iterator l, Line::iterator r) {
        if (result.crossed || l == line.end() || r == line.end()) return;
        const SweepEdge &a = edges[*l], &b = edges[*r];
        if (SegmentsCross(pts[a.left], pts[a.right], pts[b.left], pts[b.right])) result.crossed = true;
    };
    auto remove = [&](TQ3Uns32 e) {
        Line::iterator it = place[e];
        if (it == line.end()) return;
        Line::iterator above = std::next(it);
        Line::iterator below = it == line.begin() ? line.end() : std::prev(it);
        line.erase(it);
        place[e] = line.end();
        cross(below, above);
    };
    auto insert = [&](TQ3Uns32 e) {
        Line::iterator it = line.insert(e).first;
        place[e] = it;
        cross(it == line.begin() ? line.end() : std::prev(it), it);
        cross(it, std::next(it));
        return it;
    };
    auto starts = [&](TQ3Uns32 e, TQ3Uns32 point) {
        const SweepEdge& edge = edges[e];
        return !Same(pts[edge.left], pts[edge.right]) && edge.left == point;
    };
    auto ends = [&](TQ3Uns32 e, TQ3Uns32 point) {
        const SweepEdge& edge = edges[e];
        return !Same(pts[edge.left], pts[edge.right]) && edge.right == point;
    };

    for (const Event& event : events) {
        if (ends(event.in, event.point)) remove(event.in);
        if (ends(event.out, event.point)) remove(event.out);
        Line::iterator lowest = line.end();
        for (TQ3Uns32 e : {event.in, event.out}) {
            if (!starts(e, event.point)) continue;
            Line::iterator it = insert(e);
            if (lowest == line.end() || line.key_comp()(*it, *lowest)) lowest = it;
        }
        // A contour's first edge on the line: the edge just below it tells
        // which contour it lies in.
        const int c = event.contour;
        if (placed[c] || lowest == line.end()) continue;
        placed[c] = true;
        if (lowest == line.begin()) continue;
        const SweepEdge& below = edges[*std::prev(lowest)];
        const int around = below.contour;
        const bool insideAround = area[around] != 0 && below.rightward == (area[around] > 0);
        result.depth[c] = result.depth[around] + (insideAround ? 1 : 0);
        result.parent[c] = insideAround ? around : result.parent[around];
    }
    return result;
}

}  // namespace q3
