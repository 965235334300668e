// Vector3D: components stored in single precision, arithmetic carried out in
// double precision and each stored component rounded once.
#include "values/Vector3D.h"

#include <array>
#include <cmath>

#include "plugin/DefinitionRows.h"
#include "plugin/HostServices.h"
#include "values/Magnitude.h"
#include "values/SinglePrecision.h"

namespace orvex {
namespace {

// Stands behind both NewVector3D overloads, and so behind each vector that Cross, Plus, Minus and
// Times return.
ClassReference gVector3DClass("Vector3D");

// The one place where computed doubles become stored floats. The arguments arrive by value, so a
// caller may compute them from the same record that is being written.
void Store(Vector3DData* v, double x, double y, double z) {
    v->x = Round(x);
    v->y = Round(y);
    v->z = Round(z);
}

// One getter and one setter serve X, Y and Z: the parameter of the property row is the byte offset
// (0, 4 or 8) that picks the float. On nil the getter gives 0 and the setter does nothing.
constexpr auto GetComponent = &GetFloatComponent<Vector3DData, &Vector3DRecord>;
constexpr auto SetComponent = &SetFloatComponent<Vector3DData, &Vector3DRecord>;

std::array<float, 3> Components(const Vector3DData& v) { return {v.x, v.y, v.z}; }

// Shared by SetLength and Normalize. RescaleToLength works on an array, so the components are
// copied out and written back whole.
void Rescale(Vector3DData* v, double length) {
    std::array<float, 3> c = Components(*v);
    RescaleToLength(c, length);
    *v = Vector3DData{c[0], c[1], c[2]};
}

// The factor is already a float, and the product of two floats fits a double exactly, so each
// component is rounded only once, in Store.
void ScaleBy(Vector3DData* v, float f) { Store(v, double{v->x} * f, double{v->y} * f, double{v->z} * f); }

void SetZero(NIMBObject self) {
    if (Vector3DData* v = Vector3DRecord(self)) *v = Vector3DData{0, 0, 0};
}

void SetComponents(NIMBObject self, double x, double y, double z) {
    if (Vector3DData* v = Vector3DRecord(self)) Store(v, x, y, z);
}

// Serves both the copying constructor and Copy. A nil source sets the vector to zero instead of
// leaving the old components.
void CopyVector(NIMBObject self, NIMBObject source) {
    Vector3DData* v = Vector3DRecord(self);
    if (v == nullptr) return;
    const Vector3DData* s = Vector3DRecord(source);
    *v = s != nullptr ? *s : Vector3DData{0, 0, 0};
}

double Length(NIMBObject self) {
    const Vector3DData* v = Vector3DRecord(self);
    return v != nullptr ? SinglePrecisionLength(Components(*v)) : 0.0;
}

// A length that is not a finite number changes nothing, as a negative square
// does not: either would leave no component usable.
void SetLength(NIMBObject self, double length) {
    Vector3DData* v = Vector3DRecord(self);
    if (v == nullptr || !std::isfinite(length)) return;
    Rescale(v, length);
}

// Summed in double, where the squares of even the largest floats cannot overflow: (3, 4, 0) gives
// 25.
double LenSquared(NIMBObject self) {
    const Vector3DData* v = Vector3DRecord(self);
    if (v == nullptr) return 0.0;
    double x = v->x, y = v->y, z = v->z;
    return x * x + y * y + z * z;
}

// No length has a negative (or undefined) square: such a value changes nothing
// instead of filling the vector with not-a-number.
void SetLenSquared(NIMBObject self, double squared) {
    // Written as a negation so that not-a-number, which fails every comparison, is turned away
    // along with negatives.
    if (!(squared >= 0)) return;
    // 25 sets the length to 5. An infinite square passes the test above, but its root is infinite
    // too and SetLength ignores it.
    SetLength(self, std::sqrt(squared));
}

void Normalize(NIMBObject self) {
    if (Vector3DData* v = Vector3DRecord(self)) Rescale(v, 1.0);
}

// Right-handed product in a new vector: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). If either
// operand is nil, the new vector stays (0, 0, 0).
NIMBObject Cross(NIMBObject self, NIMBObject other) {
    const Vector3DData* a = Vector3DRecord(self);
    NIMBObject result = NewVector3D();
    Vector3DData* r = Vector3DRecord(result);
    const Vector3DData* b = Vector3DRecord(other);
    if (a != nullptr && b != nullptr && r != nullptr) {
        double ax = a->x, ay = a->y, az = a->z, bx = b->x, by = b->y, bz = b->z;
        Store(r, ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
    }
    return result;
}

// (1, 2, 3) with (4, 5, 6) gives 4 + 10 + 18 = 32, left in double precision. A nil on either side
// gives 0.
double Dot(NIMBObject self, NIMBObject other) {
    const Vector3DData* a = Vector3DRecord(self);
    const Vector3DData* b = Vector3DRecord(other);
    if (a == nullptr || b == nullptr) return 0.0;
    return double{a->x} * b->x + double{a->y} * b->y + double{a->z} * b->z;
}

// this + sign * other into a new vector; a nil other gives a copy of this.
NIMBObject Combined(NIMBObject self, NIMBObject other, double sign) {
    const Vector3DData* a = Vector3DRecord(self);
    NIMBObject result = NewVector3D();
    Vector3DData* r = Vector3DRecord(result);
    // A nil self returns the new vector still at zero; a result that could not be made is returned
    // as nil.
    if (a == nullptr || r == nullptr) return result;
    const Vector3DData* b = Vector3DRecord(other);
    if (b == nullptr) {
        *r = *a;
    } else {
        // The double sign lifts each sum to double precision, so rounding happens only in Store.
        Store(r, a->x + sign * b->x, a->y + sign * b->y, a->z + sign * b->z);
    }
    return result;
}

NIMBObject Plus(NIMBObject self, NIMBObject other) { return Combined(self, other, 1.0); }
NIMBObject Minus(NIMBObject self, NIMBObject other) { return Combined(self, other, -1.0); }

// Copies self into a new vector and scales the copy, so self keeps its value. The scalar is
// rounded to float first, just as MultiplyBy does, so both give the same components.
NIMBObject Times(NIMBObject self, double scalar) {
    const Vector3DData* a = Vector3DRecord(self);
    NIMBObject result = NewVector3D();
    Vector3DData* r = Vector3DRecord(result);
    if (a == nullptr || r == nullptr) return result;
    *r = *a;
    ScaleBy(r, Round(scalar));
    return result;
}

// The in-place counterpart of Combined: a nil other leaves the vector unchanged. Passing the
// vector itself works too: Add doubles it and Subtract clears finite components to zero.
void Accumulate(NIMBObject self, NIMBObject other, double sign) {
    Vector3DData* a = Vector3DRecord(self);
    const Vector3DData* b = Vector3DRecord(other);
    if (a == nullptr || b == nullptr) return;
    Store(a, a->x + sign * b->x, a->y + sign * b->y, a->z + sign * b->z);
}

void Add(NIMBObject self, NIMBObject other) { Accumulate(self, other, 1.0); }
void Subtract(NIMBObject self, NIMBObject other) { Accumulate(self, other, -1.0); }

void MultiplyBy(NIMBObject self, double scalar) {
    if (Vector3DData* v = Vector3DRecord(self)) ScaleBy(v, Round(scalar));
}

// The rows differ only in name and offset; the accessors know the component by that offset alone.
const PropertyRow kProperties[] = {
    Property(nullptr, "Z", "Double", 0, GetComponent, SetComponent, offsetof(Vector3DData, z)),
    Property(nullptr, "Y", "Double", 0, GetComponent, SetComponent, offsetof(Vector3DData, y)),
    Property(nullptr, "X", "Double", 0, GetComponent, SetComponent, offsetof(Vector3DData, x)),
};

// The first three rows are the constructors, told apart by their parameters. Length and LenSquared
// carry a second function, the setter, so a script can assign to them as well as read them.
const MethodRow kMethods[] = {
    Method(&SetZero, "Vector3D()"),
    Method(&SetComponents, "Vector3D(x As Double, y as Double, z As Double)"),
    Method(&CopyVector, "Vector3D(vector As Vector3D)"),
    Method(&CopyVector, "Copy(vector As Vector3D)"),
    Method(&Length, &SetLength, "Length() as Double"),
    Method(&LenSquared, &SetLenSquared, "LenSquared() as Double"),
    Method(&Normalize, "Normalize()"),
    Method(&Cross, "Cross(vector as Vector3D) as Vector3D"),
    Method(&Dot, "Dot(vector as Vector3D) as Double"),
    Method(&Plus, "Plus(vector as Vector3D) as Vector3D"),
    Method(&Minus, "Minus(vector as Vector3D) as Vector3D"),
    Method(&Times, "Times(scalar as Double) as Vector3D"),
    Method(&Add, "Add(vector as Vector3D)"),
    Method(&Subtract, "Subtract(vector as Vector3D)"),
    Method(&MultiplyBy, "MultiplyBy(scalar as Double)"),
};

const MemberRows gRows(gVector3DMembers, kProperties, kMethods);

}  // namespace

// constinit has this object ready before any run-time initialiser, so gRows above, and rows from
// other units, can refer to it whatever order the units start in.
constinit ClassMembers gVector3DMembers;

// The tables here are null with zero counts; the rows go to gVector3DMembers instead. The instance
// size must stay that of Vector3DData, the record Vector3DRecord hands out through this
// definition.
NIMBClassDefinition gVector3DDefinition = {
    NIMB_PLUGIN_VERSION, "Vector3D", nullptr, sizeof(Vector3DData), 0, nullptr, nullptr,
    nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

Vector3DData* Vector3DRecord(NIMBObject vector) { return InstanceData<Vector3DData>(vector, gVector3DDefinition); }

NIMBObject NewVector3D() { return gVector3DClass.NewInstance(); }

// The components are already single precision, so they are stored as given, without Store. The
// caller takes over the one lock from NewVector3D.
NIMBObject NewVector3D(float x, float y, float z) {
    NIMBObject result = NewVector3D();
    if (Vector3DData* v = Vector3DRecord(result)) *v = Vector3DData{x, y, z};
    return result;
}

}  // namespace orvex
