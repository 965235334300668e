// The derivations between the two representations of a Bounds3D and the
// entry of a line into its bounding sphere.
#include <cmath>

#include "geometry/Bounds3D.h"

namespace orvex {

void BoundsSphereFromBox(Bounds3DData& bounds) {
    const TQ3BoundingBox& box = bounds.box;
    TQ3BoundingSphere& sphere = bounds.sphere;
    sphere.origin.x = static_cast<float>((double{box.min.x} + box.max.x) * 0.5);
    sphere.origin.y = static_cast<float>((double{box.min.y} + box.max.y) * 0.5);
    sphere.origin.z = static_cast<float>((double{box.min.z} + box.max.z) * 0.5);
    sphere.radius = Q3Point3D_Distance(&sphere.origin, &box.min);
    sphere.isEmpty = kQ3False;
}

void BoundsBoxFromSphere(Bounds3DData& bounds) {
    const TQ3BoundingSphere& sphere = bounds.sphere;
    TQ3BoundingBox& box = bounds.box;
    const TQ3Point3D& c = sphere.origin;
    float r = sphere.radius;
    box.min = TQ3Point3D{c.x - r, c.y - r, c.z - r};
    box.max = TQ3Point3D{c.x + r, c.y + r, c.z + r};
    box.isEmpty = kQ3False;
}

// Solves |p1 + t v - c|^2 = r^2 for the smaller root, every intermediate
// rounded to single precision. Two equal points make no line (a = 0) and
// miss, rather than answering a not-a-number point.
bool LineSphereEntry(Bounds3DData& bounds, const TQ3Point3D& p1, const TQ3Point3D& p2, float* t) {
    if (bounds.type != kBoundsTypeSphere && bounds.sphere.isEmpty != kQ3False) BoundsSphereFromBox(bounds);
    const TQ3Point3D& c = bounds.sphere.origin;
    float r = bounds.sphere.radius;
    float vx = p2.x - p1.x, vy = p2.y - p1.y, vz = p2.z - p1.z;
    float dx = p1.x - c.x, dy = p1.y - c.y, dz = p1.z - c.z;

    float a = vx * vx + vy * vy + vz * vz;
    if (!(a > 0)) return false;
    float b = 2 * (dx * vx + dy * vy + dz * vz);
    float k = (c.x * c.x + c.y * c.y + c.z * c.z) + (p1.x * p1.x + p1.y * p1.y + p1.z * p1.z) -
              2 * (c.x * p1.x + c.y * p1.y + c.z * p1.z) - r * r;
    float disc = b * b - 4 * a * k;
    if (!(disc >= 0)) return false;
    float root = static_cast<float>(std::sqrt(static_cast<double>(disc)));
    float entry = (-b - root) / (2 * a);
    if (!std::isfinite(entry)) return false;
    if (t != nullptr) *t = entry;
    return true;
}

}  // namespace orvex
