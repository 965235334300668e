// Quaternion: products, inversion and interpolation are the engine's;
// normalisation is the module's own, in the single-precision style of Vector3D.
#include "values/Quaternion.h"

#include <array>

#include "plugin/DefinitionRows.h"
#include "plugin/HostServices.h"
#include "values/Magnitude.h"
#include "values/SinglePrecision.h"
#include "values/Vector3D.h"

namespace orvex {
namespace {

// NewQuaternion makes its instances through this reference, so the name has to match the one in
// gQuaternionDefinition.
ClassReference gQuaternionClass("Quaternion");

// One getter and one setter serve all four components; the offset in each property row tells them
// which float to use.
constexpr auto GetComponent = &GetFloatComponent<QuaternionData, &QuaternionRecord>;
constexpr auto SetComponent = &SetFloatComponent<QuaternionData, &QuaternionRecord>;

// Also the class constructor: every new instance starts as the identity.
void SetIdentity(NIMBObject self) {
    if (QuaternionData* q = QuaternionRecord(self)) Q3Quaternion_SetIdentity(q);
}

// Serves both the copying constructor and Copy. A nil source resets the receiver to the identity,
// unlike MultiplyBy, where nil changes nothing.
void CopyQuaternion(NIMBObject self, NIMBObject source) {
    QuaternionData* q = QuaternionRecord(self);
    if (q == nullptr) return;
    if (const QuaternionData* s = QuaternionRecord(source)) {
        *q = *s;
    } else {
        Q3Quaternion_SetIdentity(q);
    }
}

// The squares are summed w, x, y, z; the first two commute exactly, so the
// sum is the one taken in the order x, w, y, z.
void Normalize(NIMBObject self) {
    QuaternionData* q = QuaternionRecord(self);
    if (q == nullptr) return;
    std::array<float, 4> c{q->w, q->x, q->y, q->z};
    // A zero quaternion has no direction to keep and stays zero. For w 0, x 3, y 0, z 4 the length
    // is 5, and the result is 0, 0.6, 0, 0.8. The array order has to match the field order used
    // when the record is rebuilt below.
    RescaleToLength(c, 1.0);
    *q = QuaternionData{c[0], c[1], c[2], c[3]};
}

void Invert(NIMBObject self) {
    if (QuaternionData* q = QuaternionRecord(self)) {
        // The inverse is gathered apart, so the engine does not write into the quaternion it is
        // still reading.
        TQ3Quaternion inverse;
        Q3Quaternion_Invert(q, &inverse);
        *q = inverse;
    }
}

// Leaves the receiver unchanged. Without a receiver record the answer is the new instance as
// constructed, the identity.
NIMBObject Inverse(NIMBObject self) {
    const QuaternionData* q = QuaternionRecord(self);
    NIMBObject result = NewQuaternion();
    QuaternionData* r = QuaternionRecord(result);
    if (q != nullptr && r != nullptr) Q3Quaternion_Invert(q, r);
    return result;
}

// The receiver is the first operand, the argument the second: the rotation
// this followed by other. A nil argument gives a copy of the receiver.
NIMBObject Times(NIMBObject self, NIMBObject other) {
    const QuaternionData* q = QuaternionRecord(self);
    NIMBObject result = NewQuaternion();
    QuaternionData* r = QuaternionRecord(result);
    if (q == nullptr || r == nullptr) return result;
    if (const QuaternionData* b = QuaternionRecord(other)) {
        // The result is a separate instance, so the engine can write straight into it, even when
        // other is the receiver itself.
        Q3Quaternion_Multiply(q, b, r);
    } else {
        *r = *q;
    }
    return result;
}

void MultiplyBy(NIMBObject self, NIMBObject other) {
    QuaternionData* q = QuaternionRecord(self);
    const QuaternionData* b = QuaternionRecord(other);
    // With a nil argument the receiver keeps its value, which matches Times answering a plain
    // copy.
    if (q == nullptr || b == nullptr) return;
    // The product needs storage of its own: it overwrites the first operand, and the second as
    // well when a quaternion is multiplied by itself. A quarter turn about Z, (0.7071, 0, 0,
    // 0.7071) as w, x, y, z, becomes the half turn (0, 0, 0, 1) that way.
    TQ3Quaternion product;
    Q3Quaternion_Multiply(q, b, &product);
    *q = product;
}

void SetRotateAboutAxis(NIMBObject self, double axisX, double axisY, double axisZ, double radians) {
    QuaternionData* q = QuaternionRecord(self);
    if (q == nullptr) return;
    // The axis is scaled by the sine of half the angle, so it must have length 1 for the result to
    // be a unit quaternion. Axis (0, 0, 2) becomes (0, 0, 1), and a quarter turn then gives w and
    // z of about 0.7071. A zero axis stays zero.
    const TQ3Vector3D axis = UnitVector(TQ3Vector3D{Round(axisX), Round(axisY), Round(axisZ)});
    Q3Quaternion_SetRotateAboutAxis(q, &axis, Round(radians));
}

// Interpolates from quat1, or its negation when that lies on quat2's side,
// so the rotation takes the shorter way.
void SetBetween(NIMBObject self, NIMBObject first, NIMBObject second, double position) {
    QuaternionData* q = QuaternionRecord(self);
    const QuaternionData* a = QuaternionRecord(first);
    const QuaternionData* b = QuaternionRecord(second);
    if (q == nullptr || a == nullptr || b == nullptr) return;
    // Temporaries let the receiver also be quat1 or quat2 without being overwritten while it is
    // read.
    TQ3Quaternion matched, result;
    // A quaternion and its negation are the same rotation, but the paths from them differ. From
    // (1, 0, 0, 0) to (-0.9239, 0, 0, -0.3827), a turn of 45 degrees about Z, the start becomes
    // (-1, 0, 0, 0), and the path covers 45 degrees instead of 315.
    Q3Quaternion_MatchReflection(a, b, &matched);
    // Position 0 stands for quat1 and 1 for quat2; it is rounded to single precision but not
    // clamped here.
    Q3Quaternion_InterpolateLinear(&matched, b, Round(position), &result);
    *q = result;
}

// The rotated vector is a new instance and the argument keeps its value. If either operand is nil,
// the answer is the vector as NewVector3D made it.
NIMBObject Transform(NIMBObject self, NIMBObject vector) {
    const QuaternionData* q = QuaternionRecord(self);
    NIMBObject result = NewVector3D();
    Vector3DData* r = Vector3DRecord(result);
    const Vector3DData* v = Vector3DRecord(vector);
    if (q != nullptr && r != nullptr && v != nullptr) {
        TQ3Vector3D in = ToVector3D(*v), out;
        Q3Vector3D_TransformQuaternion(&in, q, &out);
        *r = FromVector3D(out);
    }
    return result;
}

const PropertyRow kProperties[] = {
    Property(nullptr, "Z", "Double", 0, GetComponent, SetComponent, offsetof(QuaternionData, z)),
    Property(nullptr, "Y", "Double", 0, GetComponent, SetComponent, offsetof(QuaternionData, y)),
    Property(nullptr, "X", "Double", 0, GetComponent, SetComponent, offsetof(QuaternionData, x)),
    Property(nullptr, "W", "Double", 0, GetComponent, SetComponent, offsetof(QuaternionData, w)),
};

const MethodRow kMethods[] = {
    Method(&SetIdentity, "Quaternion()"),
    Method(&CopyQuaternion, "Quaternion(quat As Quaternion)"),
    Method(&CopyQuaternion, "Copy(quat As Quaternion)"),
    Method(&Normalize, "Normalize()"),
    Method(&Invert, "Invert()"),
    Method(&Inverse, "Inverse() as Quaternion"),
    Method(&Times, "Times(quat as Quaternion) as Quaternion"),
    Method(&MultiplyBy, "MultiplyBy(quat as Quaternion)"),
    Method(&SetRotateAboutAxis,
           "SetRotateAboutAxis(axisX as Double, axisY as Double, axisZ as Double, radians as Double)"),
    Method(&SetBetween, "SetBetween(quat1 as Quaternion, quat2 as Quaternion, position as Double)"),
    Method(&Transform, "Transform(vec as Vector3D) as Vector3D"),
};

const MemberRows gRows(gQuaternionMembers, kProperties, kMethods);

}  // namespace

// Constant initialisation makes this ready before gRows, defined above it, is constructed with a
// reference to it.
constinit ClassMembers gQuaternionMembers;

// SetIdentity stands in the definition as the constructor, which is why Inverse and Times can
// return an unwritten new instance as the identity.
NIMBClassDefinition gQuaternionDefinition = {
    NIMB_PLUGIN_VERSION, "Quaternion", nullptr, sizeof(QuaternionData), 0, &SetIdentity, nullptr,
    nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

QuaternionData* QuaternionRecord(NIMBObject quaternion) {
    return InstanceData<QuaternionData>(quaternion, gQuaternionDefinition);
}

NIMBObject NewQuaternion() { return gQuaternionClass.NewInstance(); }

// The value is stored as given, without normalising. If no instance could be made, the result is
// passed back unwritten.
NIMBObject NewQuaternion(const TQ3Quaternion& value) {
    NIMBObject result = NewQuaternion();
    if (QuaternionData* q = QuaternionRecord(result)) *q = value;
    return result;
}

}  // namespace orvex
