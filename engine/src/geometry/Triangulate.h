// Triangulation of planar polygons with holes (even-odd rule): contours are
// projected onto their plane, holes are bridged into their enclosing
// outline, and the result is cut by ear clipping. Degenerate input (too few
// points, zero area, repeated or collinear points) gives fewer or no
// triangles, never a failure.
#pragma once

#include <array>
#include <vector>

#include "Q3Math.h"

namespace q3 {

using Contour = std::vector<TQ3Uns32>;  // indices into the point array

// Triangles (indices into points) wound counter-clockwise about *normal,
// the polygon's plane normal (Newell's method; zero when degenerate).
std::vector<std::array<TQ3Uns32, 3>> Triangulate(const std::vector<TQ3Point3D>& points,
                                                 const std::vector<Contour>& contours, TQ3Vector3D* normal);

}  // namespace q3
