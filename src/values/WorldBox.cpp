#include "values/WorldBox.h"

#include <algorithm>
#include <cmath>

namespace orvex {
namespace {

// Float drawing and the float planes of the view differ from these in the
// seventh digit; a box this much (relative to its distance) outside a plane
// may still put a pixel on screen.
constexpr double kRelativeMargin = 1e-5;

}  // namespace

WorldBox PlaceBox(const TQ3BoundingBox& local, const TQ3Vector3D& scale, const TQ3Quaternion& turn,
                  const TQ3Vector3D& move) {
    // The turn exactly as the engine makes it of the quaternion (row i is the
    // image of axis i); the box's centre and half extent then go through it.
    TQ3Matrix4x4 m;
    Q3Matrix4x4_SetQuaternion(&m, &turn);
    const double s[3] = {scale.x, scale.y, scale.z};
    const double lo[3] = {local.min.x, local.min.y, local.min.z}, hi[3] = {local.max.x, local.max.y, local.max.z};
    double centre[3], half[3];
    for (int i = 0; i < 3; ++i) {
        centre[i] = (lo[i] + hi[i]) * 0.5 * s[i];
        half[i] = std::fabs((hi[i] - lo[i]) * 0.5 * s[i]);
    }
    const double t[3] = {move.x, move.y, move.z};
    WorldBox box;
    for (int k = 0; k < 3; ++k) {
        double c = t[k], h = 0;
        for (int i = 0; i < 3; ++i) {
            c += centre[i] * m.value[i][k];
            h += half[i] * std::fabs(double(m.value[i][k]));
        }
        box.min[k] = c - h;
        box.max[k] = c + h;
    }
    return box;
}

bool PlaneThrough(const double a[3], const double b[3], const double c[3], VolumePlane* plane) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length)) return false;
    for (double& x : n) x /= length;
    plane->n[0] = n[0], plane->n[1] = n[1], plane->n[2] = n[2];
    plane->d = -(n[0] * b[0] + n[1] * b[1] + n[2] * b[2]);
    return std::isfinite(plane->d);
}

bool VolumePlanes(const double corners[8][3], VolumePlane planes[6]) {
    // Three corners whose (b - a) x (c - a) points inward; the plane passes through b.
    static constexpr int kCorners[6][3] = {{0, 1, 2}, {6, 5, 4}, {4, 5, 1}, {7, 3, 2}, {0, 3, 7}, {6, 2, 5}};
    for (int j = 0; j < 6; ++j)
        if (!PlaneThrough(corners[kCorners[j][0]], corners[kCorners[j][1]], corners[kCorners[j][2]], &planes[j]))
            return false;
    return true;
}

bool BoxOutside(const VolumePlane* planes, int count, const WorldBox& box, double slack) {
    const double centre[3] = {(box.min[0] + box.max[0]) * 0.5, (box.min[1] + box.max[1]) * 0.5,
                              (box.min[2] + box.max[2]) * 0.5};
    const double half[3] = {(box.max[0] - box.min[0]) * 0.5, (box.max[1] - box.min[1]) * 0.5,
                            (box.max[2] - box.min[2]) * 0.5};
    const double scale = std::fabs(centre[0]) + std::fabs(centre[1]) + std::fabs(centre[2]) + half[0] + half[1] +
                         half[2];
    for (int j = 0; j < count; ++j) {
        const VolumePlane& p = planes[j];
        // The corner farthest along the normal: if even it is outside, all are.
        const double reach = std::fabs(p.n[0]) * half[0] + std::fabs(p.n[1]) * half[1] + std::fabs(p.n[2]) * half[2];
        const double distance = p.n[0] * centre[0] + p.n[1] * centre[1] + p.n[2] * centre[2] + p.d;
        const double margin = slack * kRelativeMargin * (scale + std::fabs(p.d));
        if (distance + reach + margin < 0) return true;  // a NaN anywhere compares false: kept
    }
    return false;
}

double DistanceToBox(const double p[3], const WorldBox& box) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double below = box.min[k] - p[k], above = p[k] - box.max[k];
        const double gap = std::max({below, above, 0.0});
        sum += gap * gap;
    }
    return std::sqrt(sum);
}

}  // namespace orvex
