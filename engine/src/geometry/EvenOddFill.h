// Filling of contours that cross themselves or each other, by the even-odd
// rule: the plane is cut into horizontal slabs at every vertex and crossing,
// and in each slab the edges, ordered left to right, bound the filled spans
// pairwise. Points where an edge meets a slab boundary become new vertices.
#pragma once

#include <array>
#include <vector>

#include "Q3Math.h"
#include "geometry/Point2.h"

namespace q3 {

// A vertex added on the edge from one given vertex to another, at t in (0, 1).
struct EdgePoint {
    TQ3Uns32 from, to;
    float t;
};

// Counter-clockwise triangles covering the even-odd interior. New vertices
// are appended to added and numbered from base on. False (nothing written)
// when the contours are too large for this fill.
bool FillEvenOdd(const std::vector<Point2>& pts, const std::vector<Contour>& contours, TQ3Uns32 base,
                 std::vector<EdgePoint>& added, std::vector<std::array<TQ3Uns32, 3>>& out);

}  // namespace q3
