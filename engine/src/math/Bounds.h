// Bounding volumes over point sets, shared by the math calls and the
// bounding passes.
#pragma once

#include <cstddef>
#include <vector>

#include "Q3Math.h"

namespace q3 {

void BoxAddPoint(TQ3BoundingBox& box, const TQ3Point3D& point);

// The smallest sphere enclosing the finite points, in at most eight passes
// over them (passes, when given, is told how many were made): within a
// millionth of the smallest radius once its support points settle, which
// takes two to five passes on real sets; every point is inside either way.
TQ3BoundingSphere EnclosingSphere(const TQ3Point3D* points, size_t count, int* passes);
TQ3BoundingSphere EnclosingSphere(const std::vector<TQ3Point3D>& points);

// The sphere around a box (its centre, half its diagonal).
TQ3BoundingSphere SphereAroundBox(const TQ3BoundingBox& box);

}  // namespace q3
