// Bounding volumes over point sets, shared by the math calls and the
// bounding passes.
#pragma once

#include <vector>

#include "Q3Math.h"

namespace q3 {

void BoxAddPoint(TQ3BoundingBox& box, const TQ3Point3D& point);

// A close enclosing sphere of the points: Ritter's sphere, then refined by
// moving the centre toward the farthest point (Badoiu-Clarkson steps) and
// keeping the smaller of the two. Always encloses every point; within a few
// percent of the smallest enclosing sphere in practice.
TQ3BoundingSphere EnclosingSphere(const std::vector<TQ3Point3D>& points);

// The sphere around a box (its centre, half its diagonal).
TQ3BoundingSphere SphereAroundBox(const TQ3BoundingBox& box);

}  // namespace q3
