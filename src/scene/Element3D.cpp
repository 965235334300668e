// Element3D: placement objects, motion in the element's own frame and the
// mapping between object and world space. Submission and bounds are in
// Submission.cpp, with their rows.
#include "scene/Element3D.h"

#include <cmath>
#include <initializer_list>

#include "plugin/DefinitionRows.h"
#include "plugin/EngineUse.h"
#include "plugin/HostServices.h"
#include "scene/Submission.h"

namespace orvex {
namespace {

template <typename T, size_t N>
T& Scratch(const T& value) {
    static T copies[N];
    static size_t next = 0;
    T& copy = copies[next++ % N];
    copy = value;
    return copy;
}

Vector3DData& VectorSlot(NIMBObject& slot, float fill) {
    if (slot == nullptr) {
        slot = nimb::PluginNewInstance("Vector3D");
        if (Vector3DData* fresh = Vector3DRecord(slot)) *fresh = Vector3DData{fill, fill, fill};
    }
    if (Vector3DData* vector = Vector3DRecord(slot)) return *vector;
    // A few copies, so that two placements of one computation never share one.
    return Scratch<Vector3DData, 4>(Vector3DData{fill, fill, fill});
}

void Construct(NIMBObject self) {
    AcquireEngine();
    Element3DData* element = ElementRecord(self);
    if (element == nullptr) return;
    element->Position = nimb::PluginNewInstance("Vector3D");
    element->Orientation = nimb::PluginNewInstance("Quaternion");
    element->ScaleVector = nimb::PluginNewInstance("Vector3D");
    if (Vector3DData* scale = Vector3DRecord(element->ScaleVector)) *scale = Vector3DData{1, 1, 1};
    element->Visible = 1;
}

void Destruct(NIMBObject self) {
    if (Element3DData* element = ElementRecord(self)) {
        for (NIMBObject* slot : {&element->Position, &element->Orientation, &element->ScaleVector, &element->Bounds}) {
            NIMBObject object = *slot;
            *slot = nullptr;
            if (object != nullptr) nimb::NIMBUnlockObject(object);
        }
    }
    ReleaseEngine();
}

// The root mean square of the components, taken directly in double precision
// and rounded to single precision like the rest of the placement: for a
// uniform scale (s, s, s) the mean square is s² exactly, so it reads back |s|
// exactly, which the length times an approximation of 1/sqrt(3) does not.
double GetScale(NIMBObject self, int32_t) {
    Element3DData* element = ElementRecord(self);
    if (element == nullptr) return 0.0;
    const Vector3DData& v = ElementScale(*element);
    const double meanSquare = (double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z) / 3;
    return static_cast<float>(std::sqrt(meanSquare));
}

void SetScale(NIMBObject self, int32_t, double value) {
    if (Element3DData* element = ElementRecord(self)) {
        const float s = static_cast<float>(value);
        ElementScale(*element) = Vector3DData{s, s, s};
    }
}

void MoveForward(NIMBObject self, double distance) {
    Element3DData* element = ElementRecord(self);
    if (element == nullptr) return;
    TQ3Vector3D forward{0, 0, static_cast<float>(distance)};
    RotateVector(*element, forward);
    TranslateBy(*element, forward);
}

// Turns about one of the element's own axes, carried into world space first.
void TurnAboutLocalAxis(NIMBObject self, TQ3Vector3D axis, double radians) {
    Element3DData* element = ElementRecord(self);
    if (element == nullptr) return;
    // A stored value that is no rotation (all zero, not a number) is drawn as
    // no turn; the turn starts from there instead of being swallowed by it.
    QuaternionData& orientation = ElementOrientation(*element);
    if (!IsRotation(orientation)) Q3Quaternion_SetIdentity(&orientation);
    RotateVector(*element, axis);
    RotateAboutAxis(*element, axis, radians);
}

void Roll(NIMBObject self, double radians) { TurnAboutLocalAxis(self, {0, 0, 1}, radians); }
void Pitch(NIMBObject self, double radians) { TurnAboutLocalAxis(self, {1, 0, 0}, radians); }
void Yaw(NIMBObject self, double radians) { TurnAboutLocalAxis(self, {0, 1, 0}, radians); }

NIMBObject MappedPoint(NIMBObject self, NIMBObject point, void (*map)(Element3DData&, TQ3Point3D&)) {
    Element3DData* element = ElementRecord(self);
    const Vector3DData* source = Vector3DRecord(point);
    if (element == nullptr || source == nullptr) return nullptr;
    TQ3Point3D p = ToPoint3D(*source);
    map(*element, p);
    return NewVector3D(p.x, p.y, p.z);
}

NIMBObject ObjectToWorldTransform(NIMBObject self, NIMBObject point) { return MappedPoint(self, point, &ObjectToWorld); }
NIMBObject WorldToObjectTransform(NIMBObject self, NIMBObject point) { return MappedPoint(self, point, &WorldToObject); }

const PropertyRow kProperties[] = {
    Property(nullptr, "Position", "Vector3D", 0, kStandardAccessor, kStandardAccessor,
             offsetof(Element3DData, Position)),
    Property(nullptr, "Orientation", "Quaternion", 0, kStandardAccessor, kStandardAccessor,
             offsetof(Element3DData, Orientation)),
    Property(nullptr, "Scale", "Double", 0, &GetScale, &SetScale),
    Property(nullptr, "ScaleVector", "Vector3D", 0, kStandardAccessor, kStandardAccessor,
             offsetof(Element3DData, ScaleVector)),
    Property(nullptr, "Visible", "Boolean", 0, kStandardAccessor, kStandardAccessor, offsetof(Element3DData, Visible)),
    Property(nullptr, "NullShader", "Boolean", 0, kStandardAccessor, kStandardAccessor,
             offsetof(Element3DData, NullShader)),
    Property(nullptr, "RenderBackFaces", "Boolean", 0, kStandardAccessor, kStandardAccessor,
             offsetof(Element3DData, RenderBackFaces)),
    Property(nullptr, "Bounds", "Bounds3D", 0, kStandardAccessor, kStandardAccessor, offsetof(Element3DData, Bounds)),
};

// The bounds methods are the submission's (Submission.cpp), with their
// rows; every method row here says its place in the listing.
const MethodRow kMethods[] = {
    Method(&MoveForward, "MoveForward(distance as Double)").At(1),
    Method(&Roll, "Roll(radians as Double)").At(2),
    Method(&Pitch, "Pitch(radians as Double)").At(3),
    Method(&Yaw, "Yaw(radians as Double)").At(4),
    Method(&ObjectToWorldTransform, "ObjectToWorldTransform(pt as Vector3D) as Vector3D").At(5),
    Method(&WorldToObjectTransform, "WorldToObjectTransform(pt as Vector3D) as Vector3D").At(6),
};

const MemberRows gRows(gElement3DMembers, kProperties, kMethods);

NIMBEventDefinition gEvents[] = {
    Event<RenderHandler>("Render( ViewObject as Integer )"),
};

}  // namespace

constinit ClassMembers gElement3DMembers;

NIMBClassDefinition gElement3DDefinition = {
    NIMB_PLUGIN_VERSION, "Element3D", nullptr, sizeof(Element3DData), 0, &Construct, &Destruct,
    nullptr, 0, nullptr, 0, gEvents, RowCount(gEvents), nullptr, 0, {},
};

Element3DData* ElementRecord(NIMBObject element) { return InstanceData<Element3DData>(element, gElement3DDefinition); }

intptr_t RenderEventWord() { return gEvents[0].hostWord; }

Vector3DData& ElementPosition(Element3DData& element) { return VectorSlot(element.Position, 0); }

Vector3DData& ElementScale(Element3DData& element) { return VectorSlot(element.ScaleVector, 1); }

QuaternionData& ElementOrientation(Element3DData& element) {
    if (element.Orientation == nullptr) element.Orientation = nimb::PluginNewInstance("Quaternion");
    if (QuaternionData* orientation = QuaternionRecord(element.Orientation)) return *orientation;
    return Scratch<QuaternionData, 4>(QuaternionData{1, 0, 0, 0});
}

void TranslateBy(Element3DData& element, const TQ3Vector3D& delta) {
    Vector3DData& position = ElementPosition(element);
    position.x += delta.x;
    position.y += delta.y;
    position.z += delta.z;
}

void MoveTo(Element3DData& element, const TQ3Point3D& point) { ElementPosition(element) = FromPoint3D(point); }

void RotatePoint(Element3DData& element, TQ3Point3D& point) {
    Q3Point3D_TransformQuaternion(&point, &ElementOrientation(element), &point);
}

void RotateVector(Element3DData& element, TQ3Vector3D& vector) {
    Q3Vector3D_TransformQuaternion(&vector, &ElementOrientation(element), &vector);
}

void RotateAboutAxis(Element3DData& element, const TQ3Vector3D& axis, double radians) {
    // The axis comes out of the orientation; a script may have stored one that
    // is not of unit length, and the engine expects a unit axis.
    TQ3Vector3D unit;
    Q3Vector3D_Normalize(&axis, &unit);
    TQ3Quaternion turn;
    Q3Quaternion_SetRotateAboutAxis(&turn, &unit, static_cast<float>(radians));
    QuaternionData& orientation = ElementOrientation(element);
    if (!IsRotation(orientation)) Q3Quaternion_SetIdentity(&orientation);
    Q3Quaternion_Multiply(&orientation, &turn, &orientation);
    Q3Quaternion_Normalize(&orientation, &orientation);
}

void ObjectToWorld(Element3DData& element, TQ3Point3D& point) {
    const Vector3DData& scale = ElementScale(element);
    TQ3Vector3D v{point.x * scale.x, point.y * scale.y, point.z * scale.z};
    RotateVector(element, v);
    const Vector3DData& position = ElementPosition(element);
    point = TQ3Point3D{v.x + position.x, v.y + position.y, v.z + position.z};
}

void WorldToObject(Element3DData& element, TQ3Point3D& point) {
    const Vector3DData& position = ElementPosition(element);
    TQ3Vector3D v{point.x - position.x, point.y - position.y, point.z - position.z};
    TQ3Quaternion inverse;
    Q3Quaternion_Invert(&ElementOrientation(element), &inverse);
    Q3Vector3D_TransformQuaternion(&v, &inverse, &v);
    // A zero scale component gives an infinite or not-a-number coordinate.
    const Vector3DData& scale = ElementScale(element);
    point = TQ3Point3D{v.x / scale.x, v.y / scale.y, v.z / scale.z};
}

}  // namespace orvex
