// Lengths taken on components brought near 1 by a power of two.
#include "values/Magnitude.h"

#include <array>
#include <cmath>

#include "values/SinglePrecision.h"

namespace orvex {
namespace {

// The single-precision length of the components scaled by 2^-exponent.
struct ScaledLength {
    float length;
    int exponent;
};

ScaledLength LengthNearOne(std::span<const float> components) {
    const int exponent = MagnitudeExponent(components);
    double sum = 0;
    for (float c : components) {
        const double scaled = std::ldexp(double{c}, -exponent);
        sum += scaled * scaled;
    }
    return {Round(std::sqrt(double{Round(sum)})), exponent};
}

}  // namespace

int MagnitudeExponent(std::span<const float> values) {
    float largest = 0;
    for (float v : values) {
        if (!std::isfinite(v)) return 0;
        largest = std::fmax(largest, std::fabs(v));
    }
    if (largest == 0) return 0;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return exponent;
}

double SinglePrecisionLength(std::span<const float> components) {
    const ScaledLength l = LengthNearOne(components);
    return std::ldexp(double{l.length}, l.exponent);
}

void RescaleToLength(std::span<float> components, double length) {
    const ScaledLength l = LengthNearOne(components);
    if (!(l.length > 0) || !std::isfinite(l.length) || std::ldexp(double{l.length}, l.exponent) == length) return;
    // The factor for the scaled components: the true one times 2^exponent,
    // which keeps it within float range where the true one would not be.
    const float factor = Round(length / l.length);
    for (float& c : components) c = Round(std::ldexp(double{c}, -l.exponent) * factor);
}

TQ3Vector3D UnitVector(const TQ3Vector3D& v) {
    const std::array<float, 3> components{v.x, v.y, v.z};
    const int exponent = MagnitudeExponent(components);
    const TQ3Vector3D scaled{std::ldexp(v.x, -exponent), std::ldexp(v.y, -exponent), std::ldexp(v.z, -exponent)};
    TQ3Vector3D unit = scaled;
    Q3Vector3D_Normalize(&scaled, &unit);
    return unit;
}

double DistanceSquared(const TQ3Point3D& a, const TQ3Point3D& b) {
    const double dx = double{a.x} - b.x, dy = double{a.y} - b.y, dz = double{a.z} - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace orvex
