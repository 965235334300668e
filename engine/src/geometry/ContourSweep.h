// One left-to-right sweep over projected contours that finds whether any two
// edges cross properly and how the contours nest, in O(n log n): the edges
// crossing the sweep line are kept in order, a contour's parent is read off
// the edge just below its leftmost vertex, and crossings are looked for only
// between edges that become neighbours (Shamos and Hoey).
#pragma once

#include <vector>

#include "geometry/EvenOddFill.h"

namespace q3 {

struct Nesting {
    bool crossed = false;        // two edges cross properly
    bool touching = false;       // two corners fall on one point
    std::vector<int> depth;      // contours around each one
    std::vector<int> parent;     // the innermost of them, or -1
};

// area holds the signed area of each contour (its sense: positive is
// counter-clockwise). Contours that cross get some nesting, never a failure.
Nesting SweepContours(const std::vector<Point2>& pts, const std::vector<Contour>& contours,
                      const std::vector<double>& area);

}  // namespace q3
