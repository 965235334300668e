// Ear clipping of one outline with its holes, in near-linear time on the
// shapes faces are made of: each hole is bridged from its rightmost vertex
// to the nearest edge a ray to the right meets (holes taken right to left,
// edges found through a grid), and ears are tested only against the corners
// in the grid cells their triangles reach into.
#pragma once

#include <array>
#include <vector>

#include "geometry/Point2.h"

namespace q3 {

// Appends triangles (indices into pts) covering outline minus holes. The
// outline runs counter-clockwise, the holes clockwise, every hole inside it.
// Self-touching or crossing input gives fewer triangles, never a failure.
void ClipEars(const std::vector<Point2>& pts, const Contour& outline, const std::vector<const Contour*>& holes,
              std::vector<std::array<TQ3Uns32, 3>>& out);

}  // namespace q3
