// Triangulation of planar polygons with holes (even-odd rule): contours are
// projected onto their plane, one sweep tells how they nest, holes are
// bridged into their enclosing outline, and the result is cut by ear
// clipping; contours whose edges cross or whose corners meet are filled slab
// by slab instead, where that stays affordable. A face costs about n log n
// in its own points, whatever the size of the point list. Degenerate input
// (too few points, zero area, repeated or collinear points) gives fewer or
// no triangles, never a failure.
#pragma once

#include <array>
#include <vector>

#include "Q3Math.h"
#include "geometry/EvenOddFill.h"

namespace q3 {

// Triangles (indices into points) wound counter-clockwise about *normal,
// the polygon's plane normal (Newell's method; zero when degenerate). With
// added, crossing or touching contours are filled by the even-odd rule and
// the vertices made on edges are appended there, numbered from
// points.size() on; without it they are cut by ears as well as that goes.
std::vector<std::array<TQ3Uns32, 3>> Triangulate(const std::vector<TQ3Point3D>& points,
                                                 const std::vector<Contour>& contours, TQ3Vector3D* normal,
                                                 std::vector<EdgePoint>* added = nullptr);

}  // namespace q3
