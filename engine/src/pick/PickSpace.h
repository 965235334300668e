// Carrying the pick ray from world space into a local space (a geometry's,
// a group's): only an affine matrix with an inverse has one in which the ray
// keeps its parameter.
#pragma once

#include "Q3Engine.h"

namespace q3 {

// Whether the matrix maps points without a divide (its w column is 0, 0, 0, 1).
inline bool Affine(const TQ3Matrix4x4& m) {
    return m.value[0][3] == 0.0f && m.value[1][3] == 0.0f && m.value[2][3] == 0.0f && m.value[3][3] == 1.0f;
}

// The inverse of an affine matrix, and the determinant of its linear part
// (negative for a mirror); false for a matrix that is not affine or whose
// inverse is not finite.
bool InvertAffine(const TQ3Matrix4x4& m, TQ3Matrix4x4* inverse, float* determinant);

}  // namespace q3
