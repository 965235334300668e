// Lengths of single-precision tuples, taken without overflow or underflow:
// the components are brought near 1 by a power of two before they are
// squared. Scaling by a power of two is exact, so wherever the plain sum of
// squares would have fitted in single precision, not one bit of a result
// changes; beyond that range the result is still the right one.
#pragma once

#include <span>

#include "Q3Engine.h"

namespace orvex {

// The power of two e for which the largest magnitude times 2^-e lies in
// [0.5, 1); 0 when every value is zero or one is not a finite number.
int MagnitudeExponent(std::span<const float> values);

// The length rule of the value classes: the sum of squares and its root are
// each rounded to float32, so the length carries single precision only. It is
// returned widened, and stays finite where it exceeds the float range.
double SinglePrecisionLength(std::span<const float> components);

// Rescales in place to the given length (negative reverses): f = length ÷
// current rounded to float32, each component multiplied by f and rounded.
// A zero vector, one already of that length and one whose length is not a
// finite number are left as they are.
void RescaleToLength(std::span<float> components, double length);

// The engine's unit vector of v, taken on v brought near 1 first: the engine
// squares in single precision, which loses vectors beyond about 1e19 or
// below about 1e-19. A zero vector stays zero.
TQ3Vector3D UnitVector(const TQ3Vector3D& v);

// The squared distance of two points, in double precision, which no float
// operands can overflow or underflow.
double DistanceSquared(const TQ3Point3D& a, const TQ3Point3D& b);

}  // namespace orvex
