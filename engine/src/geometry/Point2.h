// Points of a face projected onto its plane, and the predicates the
// tessellation shares on them.
#pragma once

#include <vector>

#include "Q3Engine.h"

namespace q3 {

using Contour = std::vector<TQ3Uns32>;  // indices into the point array

struct Point2 {
    double x, y;
};

// Twice the signed area of o, a, b: positive when they turn counter-clockwise.
inline double Cross2(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline bool Same(const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }

// Proper crossing of segments ab and cd (touching or shared ends do not count).
inline bool SegmentsCross(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
    double d1 = Cross2(a, b, c), d2 = Cross2(a, b, d), d3 = Cross2(c, d, a), d4 = Cross2(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace q3
