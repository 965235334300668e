// VectorList: a mesh's positions or normals, three single-precision floats
// each. Sums and products are taken in double precision and stored in single.
#include <cstdint>

#include "mesh/MeshList.h"
#include "plugin/DefinitionRows.h"
#include "values/Magnitude.h"
#include "values/SinglePrecision.h"
#include "values/Vector3D.h"

namespace orvex {
namespace {

using List = ListOf<TQ3Vector3D, gVectorListDefinition>;

void SetXYZ(NIMBObject self, int32_t index, double x, double y, double z) {
    if (TQ3Vector3D* element = List::At(self, index)) *element = TQ3Vector3D{Round(x), Round(y), Round(z)};
}

// The script gets a new Vector3D built from the three values, so changing it leaves the mesh
// alone; SetVector writes it back.
NIMBObject GetVector(NIMBObject self, int32_t index) {
    const TQ3Vector3D* element = List::At(self, index);
    return element != nullptr ? NewVector3D(element->x, element->y, element->z) : nullptr;
}

void SetVector(NIMBObject self, int32_t index, NIMBObject value) {
    TQ3Vector3D* element = List::At(self, index);
    if (element == nullptr) return;
    // A value without a record stores the zero vector; it does not leave the element as it was.
    const Vector3DData* v = Vector3DRecord(value);
    *element = v != nullptr ? ToVector3D(*v) : TQ3Vector3D{0, 0, 0};
}

void AddToAll(NIMBObject self, NIMBObject delta) {
    const Vector3DData* d = Vector3DRecord(delta);
    // A delta of zero on all three axes would move nothing, so the walk over the list is skipped.
    if (d == nullptr || (d->x == 0.0f && d->y == 0.0f && d->z == 0.0f)) return;
    const double dx = d->x, dy = d->y, dz = d->z;
    for (TQ3Vector3D& e : List::All(List::Record(self))) {
        e.x = Round(e.x + dx);
        e.y = Round(e.y + dy);
        e.z = Round(e.z + dz);
    }
}

void MultiplyAllBy(NIMBObject self, double factor) {
    // A factor of 1 changes no element. NaN compares unequal to 1 and therefore goes through the
    // loop.
    if (factor == 1.0) return;
    for (TQ3Vector3D& e : List::All(List::Record(self))) {
        e.x = Round(e.x * factor);
        e.y = Round(e.y * factor);
        e.z = Round(e.z * factor);
    }
}

void NormalizeAll(NIMBObject self) {
    // Each element is replaced on its own, so what becomes of a zero-length vector is up to
    // UnitVector alone.
    for (TQ3Vector3D& e : List::All(List::Record(self))) e = UnitVector(e);
}

// this[i] = combine(a[i], b[i]) over the indices all three lists have, in
// ascending order, so a list may be its own argument. A nil argument raises.
template <typename Combine>
void Combine3(NIMBObject self, NIMBObject a, NIMBObject b, Combine combine) {
    // This comes before any element is touched, so the target is unchanged when the exception is
    // raised.
    if (a == nullptr || b == nullptr) {
        RaiseNilList();
        return;
    }
    const MeshListData* target = List::Record(self);
    const MeshListData* first = List::Record(a);
    const MeshListData* second = List::Record(b);
    // With 8 elements in the target and 5 and 6 in the arguments, n is 5: elements 0 to 4 are
    // written and 5 to 7 keep their values.
    const uint32_t n = CommonCount({target, first, second});
    TQ3Vector3D* out = List::All(target).data();
    const TQ3Vector3D* x = List::All(first).data();
    const TQ3Vector3D* y = List::All(second).data();
    // combine returns a finished vector before out[i] is assigned, and only index i is read. With
    // the target as both arguments of a sum, (1, 2, 3) becomes (2, 4, 6).
    for (uint32_t i = 0; i < n; ++i) out[i] = combine(x[i], y[i]);
}

void SetToSum(NIMBObject self, NIMBObject a, NIMBObject b) {
    Combine3(self, a, b, [](const TQ3Vector3D& p, const TQ3Vector3D& q) {
        return TQ3Vector3D{p.x + q.x, p.y + q.y, p.z + q.z};
    });
}

// The list is both target and first operand, so elements beyond the end of a shorter other stay as
// they are. A nil other is caught in Combine3.
void AddList(NIMBObject self, NIMBObject other) { SetToSum(self, self, other); }

// Order matters: a is the minuend, so (5, 5, 5) and (2, 1, 0) give (3, 4, 5).
void SetToDifference(NIMBObject self, NIMBObject a, NIMBObject b) {
    Combine3(self, a, b, [](const TQ3Vector3D& p, const TQ3Vector3D& q) {
        return TQ3Vector3D{p.x - q.x, p.y - q.y, p.z - q.z};
    });
}

// The build check treats every class name as a plain object reference, so it cannot tell
// VectorList from Vector3D in these texts; keep those words right by hand.
const MethodRow kMethods[] = {
    Method(&List::GetComponent<&TQ3Vector3D::x>, &List::SetComponent<&TQ3Vector3D::x>, "X(index as Integer) as Double"),
    Method(&List::GetComponent<&TQ3Vector3D::y>, &List::SetComponent<&TQ3Vector3D::y>, "Y(index as Integer) as Double"),
    Method(&List::GetComponent<&TQ3Vector3D::z>, &List::SetComponent<&TQ3Vector3D::z>, "Z(index as Integer) as Double"),
    Method(&SetXYZ, "SetXYZ(index as Integer, x as Double, y as Double, z as Double)"),
    Method(&GetVector, "GetVector(index as Integer) as Vector3D"),
    Method(&SetVector, "SetVector(index as Integer, newValue as Vector3D)"),
    Method(&AddToAll, "AddToAll(delta as Vector3D)"),
    Method(&MultiplyAllBy, "MultiplyAllBy(factor as Double)"),
    Method(&NormalizeAll, "NormalizeAll()"),
    Method(&List::Copy, "Copy(otherList as VectorList)"),
    Method(&AddList, "AddList(otherList as VectorList)"),
    Method(&SetToSum, "SetToSum(otherList1 as VectorList, otherList2 as VectorList)"),
    Method(&SetToDifference, "SetToDifference(otherList1 as VectorList, otherList2 as VectorList)"),
};

const MemberRows gRows(gVectorListMembers, kMethods);

}  // namespace

constinit ClassMembers gVectorListMembers;

// Trimesh binds this one class over both its positions and its normals, so every method here must
// make sense for either array, and the positions must share the three-float layout of TQ3Vector3D.
NIMBClassDefinition gVectorListDefinition = {
    NIMB_PLUGIN_VERSION, "VectorList", nullptr, sizeof(MeshListData), 0, &ConstructList<gVectorListDefinition>,
    nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

}  // namespace orvex
