/*
 * Builds bounding boxes and spheres from points and merges boxes. The calls that take a point
 * array first copy it out of the caller's records with GatherPoints, then grow a box point by
 * point or pass the copy to EnclosingSphere. Results are assembled in a local and written last, so
 * an output may be the same object as an input. The isEmpty flag decides whether the stored
 * extents mean anything.
 */
#include "math/Bounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Engine.h"
#include "core/Memory.h"
#include "core/Object.h"
#include "math/MathUtil.h"

namespace q3 {

void BoxAddPoint(TQ3BoundingBox& box, const TQ3Point3D& p) {
    // An empty box's corners are ignored, not merged: the first point becomes both corners.
    // Otherwise a box starting at zeros and given (5,5,5) would wrongly stretch back to the
    // origin.
    if (box.isEmpty) {
        box.min = box.max = p;
        box.isEmpty = kQ3False;
        return;
    }
    box.min.x = std::min(box.min.x, p.x);
    box.min.y = std::min(box.min.y, p.y);
    box.min.z = std::min(box.min.z, p.z);
    box.max.x = std::max(box.max.x, p.x);
    box.max.y = std::max(box.max.y, p.y);
    box.max.z = std::max(box.max.z, p.z);
}

TQ3BoundingSphere SphereAroundBox(const TQ3BoundingBox& box) {
    TQ3BoundingSphere sphere{{0, 0, 0}, 0.0f, kQ3True};
    if (box.isEmpty) return sphere;
    sphere.origin = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    // The squares are summed in double, so an edge of 1e20, whose square exceeds the float range,
    // still gives a radius. For corners (0,0,0) and (2,4,4) the diagonal is 6 and the radius 3.
    double dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
    sphere.radius = float(std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5);
    sphere.isEmpty = kQ3False;
    return sphere;
}

}  // namespace q3

namespace {

// The points of a strided array, or none (with an error) for a null array.
bool GatherPoints(const TQ3Point3D* points, TQ3Uns32 count, TQ3Uns32 stride, std::vector<TQ3Point3D>* out) {
    // Comes before the null test, so a null array with a count of 0 is a valid empty set and posts
    // no error.
    if (count == 0) return true;
    if (!points) {
        q3::PostError(kQ3ErrorNULLParameter);
        return false;
    }
    // A stride of 0 means tightly packed points.
    if (stride == 0) stride = sizeof(TQ3Point3D);
    // A shorter stride would read past the caller's last record.
    if (stride < sizeof(TQ3Point3D)) {
        q3::PostError(kQ3ErrorInvalidParameter);
        return false;
    }
    // Bounds the copy before reserve asks for memory. The 64-bit product can't wrap, even where
    // size_t has 32 bits.
    if (uint64_t(count) * sizeof(TQ3Point3D) > q3::kMaxAllocation) {
        q3::PostError(kQ3ErrorOutOfMemory);
        return false;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(points);
    out->reserve(count);
    for (TQ3Uns32 i = 0; i < count; ++i) {
        TQ3Point3D p;
        // Copied bytewise because a stride that is no multiple of the float alignment leaves later
        // points misaligned. The index is widened first so that the offset isn't computed in 32
        // bits.
        std::memcpy(&p, bytes + size_t(i) * stride, sizeof p);
        out->push_back(p);
    }
    return true;
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3BoundingBox* Q3BoundingBox_SetFromPoints3D(TQ3BoundingBox* box, const TQ3Point3D* points,
                                                        TQ3Uns32 numPoints, TQ3Uns32 structSize) {
    if (!q3::Present(box)) return nullptr;
    TQ3BoundingBox result{{0, 0, 0}, {0, 0, 0}, kQ3True};
    std::vector<TQ3Point3D> all;
    // If the points are refused, the caller still gets its box back, set to empty, with the error
    // posted; null is returned only for a null box.
    if (GatherPoints(points, numPoints, structSize, &all))
        for (const TQ3Point3D& p : all) q3::BoxAddPoint(result, p);
    *box = result;
    return box;
}

Q3_EXTERN TQ3BoundingBox* Q3BoundingBox_Union(const TQ3BoundingBox* a, const TQ3BoundingBox* b,
                                              TQ3BoundingBox* result) {
    if (!q3::Present(a, b, result)) return nullptr;
    TQ3BoundingBox r = *a;
    // The caller's flag may hold any integer, so it is folded to the two proper values before
    // BoxAddPoint reads it.
    r.isEmpty = q3::RawEnum(a->isEmpty) ? kQ3True : kQ3False;
    if (!q3::RawEnum(b->isEmpty)) {
        // Two opposite corners are enough to cover all of b. When a is empty, b's min starts the
        // box and its max completes it, giving b itself.
        q3::BoxAddPoint(r, b->min);
        q3::BoxAddPoint(r, b->max);
    }
    *result = r;
    return result;
}

Q3_EXTERN TQ3BoundingBox* Q3BoundingBox_UnionPoint3D(const TQ3BoundingBox* box, const TQ3Point3D* point,
                                                     TQ3BoundingBox* result) {
    if (!q3::Present(box, point, result)) return nullptr;
    TQ3BoundingBox r = *box;
    r.isEmpty = q3::RawEnum(box->isEmpty) ? kQ3True : kQ3False;
    // With an empty input box the result is the single point, with both corners equal to it.
    q3::BoxAddPoint(r, *point);
    *result = r;
    return result;
}

Q3_EXTERN TQ3BoundingSphere* Q3BoundingSphere_SetFromPoints3D(TQ3BoundingSphere* sphere, const TQ3Point3D* points,
                                                              TQ3Uns32 numPoints, TQ3Uns32 structSize) {
    if (!q3::Present(sphere)) return nullptr;
    std::vector<TQ3Point3D> all;
    TQ3BoundingSphere result{{0, 0, 0}, 0.0f, kQ3True};
    // A refused array leaves the empty sphere in result, as with the box call above.
    if (GatherPoints(points, numPoints, structSize, &all)) result = q3::EnclosingSphere(all);
    *sphere = result;
    return sphere;
}

}  // extern "C"
