// The derivations between the two representations of a Bounds3D and the
// entry of a line into its bounding sphere.
#include <array>
#include <cmath>

#include "values/Bounds3D.h"
#include "values/Magnitude.h"
#include "values/SinglePrecision.h"

namespace orvex {

// A derivation carries the emptiness of its source: bounds of nothing stay
// bounds of nothing in either representation.
void BoundsSphereFromBox(Bounds3DData& bounds) {
    const TQ3BoundingBox& box = bounds.box;
    TQ3BoundingSphere& sphere = bounds.sphere;
    sphere.origin.x = Round((double{box.min.x} + box.max.x) * 0.5);
    sphere.origin.y = Round((double{box.min.y} + box.max.y) * 0.5);
    sphere.origin.z = Round((double{box.min.z} + box.max.z) * 0.5);
    const TQ3Point3D& c = sphere.origin;
    const std::array<float, 3> half{c.x - box.min.x, c.y - box.min.y, c.z - box.min.z};
    sphere.radius = Round(SinglePrecisionLength(half));
    sphere.isEmpty = IsMarkedEmpty(box.isEmpty) ? kQ3True : kQ3False;
}

void BoundsBoxFromSphere(Bounds3DData& bounds) {
    const TQ3BoundingSphere& sphere = bounds.sphere;
    TQ3BoundingBox& box = bounds.box;
    const TQ3Point3D& c = sphere.origin;
    float r = sphere.radius;
    box.min = TQ3Point3D{c.x - r, c.y - r, c.z - r};
    box.max = TQ3Point3D{c.x + r, c.y + r, c.z + r};
    box.isEmpty = IsMarkedEmpty(sphere.isEmpty) ? kQ3True : kQ3False;
}

bool IsEmptyBounds(const Bounds3DData& bounds) {
    if (bounds.type == kBoundsTypeSphere) return IsMarkedEmpty(bounds.sphere.isEmpty);
    if (bounds.type == kBoundsTypeBox) return IsMarkedEmpty(bounds.box.isEmpty);
    return false;
}

// Solves |d + t v|^2 = r^2 (d = p1 - c, v = p2 - p1) for the smaller root in
// double precision. The discriminant is taken as a r^2 - |v x d|^2 rather than
// (d.v)^2 - a (|d|^2 - r^2): the two are equal, but the second cancels to
// nothing when the line starts far from the sphere compared with its radius,
// and the first does not. The parameter stays in double precision: a point
// taken from it in single precision would cancel the same way when p1 lies far
// from the sphere. Two equal points make no line (a = 0) and miss,
// rather than answering a not-a-number point; so do bounds of nothing.
bool LineSphereEntry(Bounds3DData& bounds, const TQ3Point3D& p1, const TQ3Point3D& p2, double* t) {
    if (IsEmptyBounds(bounds)) return false;
    if (bounds.type != kBoundsTypeSphere && IsMarkedEmpty(bounds.sphere.isEmpty)) BoundsSphereFromBox(bounds);
    if (IsMarkedEmpty(bounds.sphere.isEmpty)) return false;
    const TQ3Point3D& c = bounds.sphere.origin;
    const double r = bounds.sphere.radius;
    const double vx = double{p2.x} - p1.x, vy = double{p2.y} - p1.y, vz = double{p2.z} - p1.z;
    const double dx = double{p1.x} - c.x, dy = double{p1.y} - c.y, dz = double{p1.z} - c.z;

    const double a = vx * vx + vy * vy + vz * vz;
    if (!(a > 0)) return false;
    const double along = dx * vx + dy * vy + dz * vz;
    const double cx = vy * dz - vz * dy, cy = vz * dx - vx * dz, cz = vx * dy - vy * dx;
    const double disc = a * r * r - (cx * cx + cy * cy + cz * cz);
    if (!(disc >= 0)) return false;
    const double entry = (-along - std::sqrt(disc)) / a;
    if (!std::isfinite(entry)) return false;
    if (t != nullptr) *t = entry;
    return true;
}

}  // namespace orvex
