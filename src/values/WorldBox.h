// Axis-aligned boxes in double precision and the tests the passes make with
// them: against a convex volume given by planes, and their distance from a
// point. Culling and pick skipping are built on these, so every test here
// errs on the side of "may be inside".
#pragma once

#include "Q3Engine.h"

namespace orvex {

struct WorldBox {
    double min[3];
    double max[3];
};

// A plane n . p + d, positive or zero on the inner side.
struct VolumePlane {
    double n[3];
    double d;
};

// The box around a box of the element's own space after scale, then the
// quaternion's turn (as the engine makes it), then the move: the order
// submission applies them.
WorldBox PlaceBox(const TQ3BoundingBox& local, const TQ3Vector3D& scale, const TQ3Quaternion& turn,
                  const TQ3Vector3D& move);

// The plane through a, b, c whose normal (b - a) x (c - a) marks the inner
// side, unit length; false when the three points do not span a plane.
bool PlaneThrough(const double a[3], const double b[3], const double c[3], VolumePlane* plane);

// The six planes (near, far, top, bottom, left, right) of the volume whose
// corners are top left, top right, bottom right, bottom left on the near
// plane, then the same on the far plane. False when any is degenerate.
bool VolumePlanes(const double corners[8][3], VolumePlane planes[6]);

// Whether the box lies wholly on the outer side of some plane, with a margin
// that covers the rounding of single-precision drawing (times slack). A box
// or plane that is not a number is never outside.
bool BoxOutside(const VolumePlane* planes, int count, const WorldBox& box, double slack = 1);

// The distance from p to the nearest point of the box (0 inside).
double DistanceToBox(const double p[3], const WorldBox& box);

}  // namespace orvex
