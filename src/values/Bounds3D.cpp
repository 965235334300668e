// Bounds3D: the class rows, its constructor methods and geometric tests.
#include "values/Bounds3D.h"

#include <cmath>

#include "plugin/DefinitionRows.h"
#include "plugin/HostServices.h"
#include "values/Magnitude.h"
#include "values/SinglePrecision.h"
#include "values/Vector3D.h"

namespace orvex {
namespace {

NIMBObject NewPoint(const TQ3Point3D& p) { return NewVector3D(p.x, p.y, p.z); }

// The is-empty flag of the secondary sphere doubles as the mark of an unfilled cache. The first
// read derives the sphere, clears the flag and so writes to the record even from a getter; later
// reads return the cached copy. A box from (0, 0, 0) to (2, 4, 4) gives centre (1, 2, 2) and
// radius 3. When the box itself is empty the flag stays set, and the next call derives again.
const TQ3BoundingSphere* DerivedSphere(NIMBObject self) {
    Bounds3DData* b = Bounds3DRecord(self);
    if (b == nullptr) return nullptr;
    if (b->type != kBoundsTypeSphere && IsMarkedEmpty(b->sphere.isEmpty)) BoundsSphereFromBox(*b);
    return &b->sphere;
}

// The mirror of DerivedSphere, with the cube around the sphere as its result. Centre (1, 2, 2) and
// radius 3 give (-2, -1, -1) to (4, 5, 5). The pointer leads into the instance's record, so it is
// to be used before the record changes.
const TQ3BoundingBox* DerivedBox(NIMBObject self) {
    Bounds3DData* b = Bounds3DRecord(self);
    if (b == nullptr) return nullptr;
    if (b->type != kBoundsTypeBox && IsMarkedEmpty(b->box.isEmpty)) BoundsBoxFromSphere(*b);
    return &b->box;
}

// The answer is a new vector built from three numbers, so a script that changes it leaves the
// bounds alone. Emptiness is not tested here: empty bounds still answer a vector, and nil comes
// back when there is no record.
NIMBObject GetCenter(NIMBObject self, int32_t) {
    const TQ3BoundingSphere* s = DerivedSphere(self);
    return s != nullptr ? NewPoint(s->origin) : nullptr;
}

// For a box this is half its diagonal, because the derived sphere passes through the corners.
double GetRadius(NIMBObject self, int32_t) {
    const TQ3BoundingSphere* s = DerivedSphere(self);
    return s != nullptr ? s->radius : 0.0;
}

NIMBObject GetMinimum(NIMBObject self, int32_t) {
    const TQ3BoundingBox* box = DerivedBox(self);
    return box != nullptr ? NewPoint(box->min) : nullptr;
}

NIMBObject GetMaximum(NIMBObject self, int32_t) {
    const TQ3BoundingBox* box = DerivedBox(self);
    return box != nullptr ? NewPoint(box->max) : nullptr;
}

// A nil centre returns before the first write, leaving the old bounds whole. The box is marked
// empty at the end so that one cached from an earlier shape is derived anew on the next read.
void MakeSphere(NIMBObject self, NIMBObject center, double radius) {
    Bounds3DData* b = Bounds3DRecord(self);
    const Vector3DData* c = Vector3DRecord(center);
    if (b == nullptr || c == nullptr) return;
    b->type = kBoundsTypeSphere;
    b->sphere.origin = ToPoint3D(*c);
    b->sphere.radius = static_cast<float>(radius);
    b->sphere.isEmpty = kQ3False;
    b->box.isEmpty = kQ3True;
}

// The corners are kept in the order given; nothing sorts them.
void MakeBox(NIMBObject self, NIMBObject minPoint, NIMBObject maxPoint) {
    Bounds3DData* b = Bounds3DRecord(self);
    const Vector3DData* lo = Vector3DRecord(minPoint);
    const Vector3DData* hi = Vector3DRecord(maxPoint);
    // All three records are checked before anything is stored, so a nil corner cannot leave a
    // half-written box.
    if (b == nullptr || lo == nullptr || hi == nullptr) return;
    b->type = kBoundsTypeBox;
    b->box.min = ToPoint3D(*lo);
    b->box.max = ToPoint3D(*hi);
    b->box.isEmpty = kQ3False;
    // Drops a sphere cached from earlier corners; without this, Center and Radius would go on
    // describing the old box.
    b->sphere.isEmpty = kQ3True;
}

// Touching boxes intersect.
bool BoxesIntersect(const TQ3BoundingBox& a, const TQ3BoundingBox& b) {
    // The boxes overlap when their intervals overlap on all three axes. On one axis, 0 to 1 and 1
    // to 2 pass as 0 <= 2 and 1 <= 1, while 0 to 1 and 2 to 3 fail at 2 <= 1.
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// Spheres meet when their centres are no farther apart than the sum of the
// radii (touching spheres meet, as touching boxes do).
bool SpheresMeet(const TQ3BoundingSphere& a, const TQ3BoundingSphere& b) {
    // A negative radius counts by its size. Comparing squares spares a root: radii 1 and 2 with
    // centres 3 apart give 9 <= 9, a meeting.
    double reach = std::fabs(double{a.radius}) + std::fabs(double{b.radius});
    return DistanceSquared(a.origin, b.origin) <= reach * reach;
}

bool Intersects(NIMBObject self, NIMBObject other) {
    Bounds3DData* a = Bounds3DRecord(self);
    Bounds3DData* b = Bounds3DRecord(other);
    // Past this test a sphere or box has a filled primary part, so the derivations below yield
    // valid parts.
    if (a == nullptr || b == nullptr || IsEmptyBounds(*a) || IsEmptyBounds(*b)) return false;
    if (a->type == kBoundsTypeBox && b->type == kBoundsTypeBox) return BoxesIntersect(a->box, b->box);
    if (a->type == kBoundsTypeSphere && b->type == kBoundsTypeSphere) return SpheresMeet(a->sphere, b->sphere);

    // Sorting the pair by role makes the mixed test independent of which one is the receiver. The
    // pointers are not const because the derivations fill the caches of both records.
    Bounds3DData* box = nullptr;
    Bounds3DData* sphere = nullptr;
    if (a->type == kBoundsTypeBox && b->type == kBoundsTypeSphere) {
        box = a;
        sphere = b;
    } else if (a->type == kBoundsTypeSphere && b->type == kBoundsTypeBox) {
        box = b;
        sphere = a;
    } else {
        // Reached when a type is neither sphere nor box; IsEmptyBounds lets such bounds through.
        return false;
    }
    // The spheres rule out distant pairs quickly; the boxes decide the rest.
    if (IsMarkedEmpty(box->sphere.isEmpty)) BoundsSphereFromBox(*box);
    // The derived sphere encloses the box, so missing it means missing the box as well.
    if (!SpheresMeet(box->sphere, sphere->sphere)) return false;
    if (IsMarkedEmpty(sphere->box.isEmpty)) BoundsBoxFromSphere(*sphere);
    // The sphere is represented by the cube around it. Radius 1 at the origin therefore meets the
    // box from (0.8, 0.8, -5) to (2, 2, 5), whose nearest edge is about 1.13 away.
    return BoxesIntersect(box->box, sphere->box);
}

// A point on a sphere's surface is outside; a point on a box's face is inside.
bool ContainsPoint(NIMBObject self, NIMBObject point) {
    const Bounds3DData* b = Bounds3DRecord(self);
    const Vector3DData* v = Vector3DRecord(point);
    if (b == nullptr || v == nullptr || IsEmptyBounds(*b)) return false;
    TQ3Point3D p = ToPoint3D(*v);
    if (b->type == kBoundsTypeSphere) {
        double r = b->sphere.radius;
        // The strict comparison leaves out the surface: with radius 2, a point 2 away gives 4 > 4.
        // A sphere of radius 0 thus contains nothing, whereas a box with equal corners contains
        // that one point.
        return r * r > DistanceSquared(b->sphere.origin, p);
    }
    if (b->type == kBoundsTypeBox) {
        const TQ3BoundingBox& box = b->box;
        return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y &&
               box.min.z <= p.z && p.z <= box.max.z;
    }
    return false;
}

// Where the line through pt1 and pt2 enters the bounding sphere; with
// segmentOnly, entries before pt1 or after pt2 do not count.
NIMBObject LineEntry(NIMBObject self, NIMBObject pt1, NIMBObject pt2, bool segmentOnly) {
    Bounds3DData* b = Bounds3DRecord(self);
    const Vector3DData* v1 = Vector3DRecord(pt1);
    const Vector3DData* v2 = Vector3DRecord(pt2);
    if (b == nullptr || v1 == nullptr || v2 == nullptr) return nullptr;
    TQ3Point3D p1 = ToPoint3D(*v1), p2 = ToPoint3D(*v2);
    double t;
    // A box is met through its derived sphere, not its faces. For radius 1 at the origin and a
    // line from (-3, 0, 0) to (3, 0, 0), t is (18 - 6) / 36 = 1/3, and the point is (-1, 0, 0).
    if (!LineSphereEntry(*b, p1, p2, &t)) return nullptr;
    // Both ends count as part of the segment. A segment starting inside the sphere has its entry
    // behind pt1 and gives nil, even if it leaves the sphere further on.
    if (segmentOnly && (t < 0 || t > 1)) return nullptr;
    // In double precision, each component rounded once when stored.
    return NewVector3D(Round(p1.x + t * (double{p2.x} - p1.x)), Round(p1.y + t * (double{p2.y} - p1.y)),
                       Round(p1.z + t * (double{p2.z} - p1.z)));
}

// The line runs on beyond both points: from the centre of a unit sphere towards (2, 0, 0), t is
// -0.5 and the answer is (-1, 0, 0).
NIMBObject LineIntersection(NIMBObject self, NIMBObject pt1, NIMBObject pt2) {
    return LineEntry(self, pt1, pt2, false);
}

NIMBObject LineSegmentIntersection(NIMBObject self, NIMBObject pt1, NIMBObject pt2) {
    return LineEntry(self, pt1, pt2, true);
}

// Type is the one property kept in the record at an offset; the other four are computed on reading
// and have no setter. Center and Radius go through the sphere, Minimum and Maximum through the
// box, whichever is primary.
const PropertyRow kProperties[] = {
    Property(nullptr, "Type", "Integer", 0, kStandardAccessor, kStandardAccessor, offsetof(Bounds3DData, type)),
    Property(nullptr, "Center", "Vector3D", 0, &GetCenter, kNoAccessor),
    Property(nullptr, "Radius", "Double", 0, &GetRadius, kNoAccessor),
    Property(nullptr, "Minimum", "Vector3D", 0, &GetMinimum, kNoAccessor),
    Property(nullptr, "Maximum", "Vector3D", 0, &GetMaximum, kNoAccessor),
};

// InView is the view control's (SpacePicking.cpp), with its row; every
// method row here says its place in the listing.
const MethodRow kMethods[] = {
    Method(&MakeSphere, "Bounds3D(center as Vector3D, radius as Double)").At(1),
    Method(&MakeBox, "Bounds3D(minPoint as Vector3D, maxPoint as Vector3D)").At(2),
    Method(&Intersects, "Intersects(other as Bounds3D) as Boolean").At(3),
    Method(&ContainsPoint, "ContainsPoint(pt as Vector3D) as Boolean").At(5),
    Method(&LineIntersection, "LineIntersection(pt1 as Vector3D, pt2 as Vector3D) as Vector3D").At(6),
    Method(&LineSegmentIntersection, "LineSegmentIntersection(pt1 as Vector3D, pt2 as Vector3D) as Vector3D").At(7),
};

const MemberRows gRows(gBounds3DMembers, kProperties, kMethods);

}  // namespace

// constinit has the compiler insist on constant initialisation, so the list is ready before the
// constructor of gRows, or of rows in another unit, refers to it.
constinit ClassMembers gBounds3DMembers;

NIMBClassDefinition gBounds3DDefinition = {
    NIMB_PLUGIN_VERSION, "Bounds3D", nullptr, sizeof(Bounds3DData), 0, nullptr, nullptr,
    nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

Bounds3DData* Bounds3DRecord(NIMBObject bounds) { return InstanceData<Bounds3DData>(bounds, gBounds3DDefinition); }

}  // namespace orvex
