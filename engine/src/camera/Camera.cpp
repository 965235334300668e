/*
 * Turns a camera's placement, range, view port, field of view and aspect ratio into the matrices
 * that carry world points to view space and on to the frustum, and puts the C camera calls on top.
 * The matrices are worked out from the stored data at each request, so a changed setting shows in
 * the next one. FrustumToWorld goes the opposite way in double precision and repeats the same
 * formulas, so the two directions must change together. The C calls first resolve the handle; what
 * the matrices divide by or normalize is checked before it is stored, while the aspect ratio is
 * stored unchecked and replaced at use.
 */
#include "camera/Camera.h"

#include <cmath>

#include "core/Engine.h"
#include "math/MathUtil.h"

namespace q3 {

// Points are row vectors, so the view axes fill the columns and the translation sits in row 3. z
// points from the point of interest back to the camera, so the camera looks down negative z. A
// camera at (0,0,5) looking at the origin with up (0,1,0) gets the unit axes and a translation of
// -5 in z, which takes the origin to (0,0,-5).
TQ3Matrix4x4 Camera::WorldToView() const {
    const TQ3CameraPlacement& p = data.cameraData.placement;
    TQ3Vector3D z = Normalized(Sub(p.cameraLocation, p.pointOfInterest));
    TQ3Vector3D x = Normalized(Cross(p.upVector, z));
    // Already of unit length, since z and x are perpendicular unit vectors.
    TQ3Vector3D y = Cross(z, x);
    TQ3Vector3D l = AsVector(p.cameraLocation);
    TQ3Matrix4x4 m = Identity();
    m.value[0][0] = x.x, m.value[0][1] = y.x, m.value[0][2] = z.x;
    m.value[1][0] = x.y, m.value[1][1] = y.y, m.value[1][2] = z.y;
    m.value[2][0] = x.z, m.value[2][1] = y.z, m.value[2][2] = z.z;
    m.value[3][0] = -Dot(l, x), m.value[3][1] = -Dot(l, y), m.value[3][2] = -Dot(l, z);
    return m;
}

TQ3Matrix4x4 Camera::ViewToFrustum() const {
    const TQ3CameraRange& range = data.cameraData.range;
    const TQ3CameraViewPort& port = data.cameraData.viewPort;
    // Cotangent of half the field of view, which is in radians.
    double f = 1.0 / std::tan(double(data.fov) * 0.5);
    // A control without height gives no sound aspect ratio: draw it square.
    double a = data.aspectRatioXToY;
    if (!(a > 0.0) || !std::isfinite(a)) a = 1.0;
    // The field of view spans the shorter side. With 90 degrees f is 1: a ratio of 2 gives sx 0.5
    // and sy 1, a ratio of 0.5 gives sx 1 and sy 0.5.
    double sx = a >= 1.0 ? f / a : f;
    double sy = a >= 1.0 ? f : f * a;
    // The view port's origin is its top left corner, y up, hence the minus in cy. kx and ky
    // stretch the port to -1..1 around its centre: origin x 0 and width 1 give kx 2 and cx 0.5, so
    // 0..1 becomes -1..1.
    double kx = 2.0 / port.width, ky = 2.0 / port.height;
    double cx = port.origin.x + port.width * 0.5, cy = port.origin.y - port.height * 0.5;
    double h = range.hither, y = range.yon;
    TQ3Matrix4x4 m{};
    m.value[0][0] = float(sx * kx);
    m.value[1][1] = float(sy * ky);
    m.value[2][0] = float(cx * kx);
    m.value[2][1] = float(cy * ky);
    // Makes w the depth in front of the camera (-z), so the centre offsets in row 2 become a
    // constant shift after the division by w.
    m.value[2][3] = -1.0f;
    if (y > h) {
        // Depth runs from 0 at hither to -1 at yon. With hither 1 and yon 10 both terms are 10/9:
        // z = -1 gives 0, and z = -10 gives -10 over w = 10, which is -1.
        m.value[2][2] = float(y / (y - h));
        m.value[3][2] = float(y * h / (y - h));
    } else {
        // Yon at or before hither: an empty volume, every point lands at
        // z = 1, outside 0..-1.
        m.value[2][2] = -1.0f;
    }
    return m;
}

// With row vectors the left matrix applies first: world to view, then view to frustum.
TQ3Matrix4x4 Camera::WorldToFrustum() const { return Multiply(WorldToView(), ViewToFrustum()); }

namespace {

// A vector in doubles, so FrustumToWorld does not round its axes to float.
struct Axis {
    double x, y, z;
};

// Widens to double before subtracting, so the difference is not rounded to float.
Axis Minus(const TQ3Point3D& a, const TQ3Point3D& b) { return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; }
Axis CrossD(const Axis& a, const Axis& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero length gives NaN here, which the finite test at the end of FrustumToWorld turns into a
// failure.
Axis Unit(const Axis& a) {
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / length, a.y / length, a.z / length};
}

}  // namespace

// The inverse of ViewToFrustum on z_view = -depth: x_f = kx (sx x / depth - cx),
// so x = (x_f / kx + cx) depth / sx (and so for y); then back through the
// placement's axes, as WorldToView builds them.
bool Camera::FrustumToWorld(double fx, double fy, bool atYon, double world[3]) const {
    const TQ3CameraRange& range = data.cameraData.range;
    // Written as a negated comparison so that NaN fails too. An empty volume has no corners to
    // give.
    if (!(double(range.yon) > double(range.hither))) return false;
    const TQ3CameraViewPort& port = data.cameraData.viewPort;
    const double f = 1.0 / std::tan(double(data.fov) * 0.5);
    double a = data.aspectRatioXToY;
    if (!(a > 0.0) || !std::isfinite(a)) a = 1.0;
    const double sx = a >= 1.0 ? f / a : f;
    const double sy = a >= 1.0 ? f : f * a;
    const double kx = 2.0 / port.width, ky = 2.0 / port.height;
    const double cx = port.origin.x + port.width * 0.5, cy = port.origin.y - port.height * 0.5;
    const double depth = atYon ? range.yon : range.hither;
    // Undoes the division by depth, so the same fx and fy land further from the axis on the yon
    // plane than on the hither plane.
    const double vx = (fx / kx + cx) * depth / sx, vy = (fy / ky + cy) * depth / sy, vz = -depth;

    const TQ3CameraPlacement& p = data.cameraData.placement;
    const Axis z = Unit(Minus(p.cameraLocation, p.pointOfInterest));
    const Axis x = Unit(CrossD({p.upVector.x, p.upVector.y, p.upVector.z}, z));
    const Axis y = CrossD(z, x);
    const TQ3Point3D& l = p.cameraLocation;
    world[0] = l.x + vx * x.x + vy * y.x + vz * z.x;
    world[1] = l.y + vx * x.y + vy * y.y + vz * z.y;
    world[2] = l.z + vx * x.z + vy * y.z + vz * z.z;
    // world has been written even when this answers false, so its values count only on true.
    return std::isfinite(world[0]) && std::isfinite(world[1]) && std::isfinite(world[2]);
}

// Rejects a camera at its own point of interest or an up vector along the line of sight, as
// neither gives axes to normalize. Yon needs only to be finite: one at or before hither is
// accepted and gives an empty volume. NaN in a compared value fails its test.
bool ValidCameraData(const TQ3CameraData& data) {
    const TQ3CameraPlacement& p = data.placement;
    TQ3Vector3D look = Sub(p.cameraLocation, p.pointOfInterest);
    bool ok = Length(look) > 0.0f && Length(Cross(p.upVector, look)) > 0.0f && data.range.hither > 0.0f &&
              std::isfinite(data.range.hither) && std::isfinite(data.range.yon) && data.viewPort.width > 0.0f &&
              data.viewPort.height > 0.0f;
    if (!ok) PostError(kQ3ErrorInvalidParameter);
    return ok;
}

}  // namespace q3

using namespace q3;

namespace {

Camera* CameraOf(TQ3CameraObject camera) { return Get<Camera>(camera, kQ3ShapeTypeCamera); }

// Any aspect ratio is kept (the matrices fall back to square for one that
// is not a positive number); the field of view must open.
bool ValidAngle(float fov) {
    // Both ends are excluded: at 0 the cotangent in ViewToFrustum would divide by zero, and at pi
    // the view would flatten to a half space.
    bool ok = fov > 0.0f && fov < kQ3Pi;
    if (!ok) PostError(kQ3ErrorInvalidParameter);
    return ok;
}

// Replaces one part of the camera data when the whole stays sound.
template <typename T>
TQ3Status SetPart(TQ3CameraObject camera, T TQ3CameraData::*part, const T* value) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(value)) return kQ3Failure;
    // Works on a copy and checks the whole, so a refused part leaves the camera as it was.
    TQ3CameraData next = c->data.cameraData;
    next.*part = *value;
    if (!ValidCameraData(next)) return kQ3Failure;
    c->data.cameraData = next;
    return kQ3Success;
}

template <typename T>
TQ3Status GetPart(TQ3CameraObject camera, T TQ3CameraData::*part, T* value) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(value)) return kQ3Failure;
    *value = c->data.cameraData.*part;
    return kQ3Success;
}

// Takes the matrix method as a member pointer, so the three matrix getters share one handle and
// null check.
TQ3Status GetMatrix(TQ3CameraObject camera, TQ3Matrix4x4 (Camera::*matrix)() const, TQ3Matrix4x4* out) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(out)) return kQ3Failure;
    *out = (c->*matrix)();
    return kQ3Success;
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3CameraObject Q3ViewAngleAspectCamera_New(const TQ3ViewAngleAspectCameraData* data) {
    // The null check must come first, as the later tests read through data.
    if (!NotNull(data) || !ValidCameraData(data->cameraData) || !ValidAngle(data->fov))
        return 0;
    return Register(std::make_unique<Camera>(*data));
}

Q3_EXTERN TQ3ObjectType Q3Camera_GetType(TQ3CameraObject camera) {
    Camera* c = CameraOf(camera);
    return c ? c->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3Camera_GetData(TQ3CameraObject camera, TQ3CameraData* data) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(data)) return kQ3Failure;
    *data = c->data.cameraData;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Camera_SetData(TQ3CameraObject camera, const TQ3CameraData* data) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(data) || !ValidCameraData(*data)) return kQ3Failure;
    // Replaces placement, range and view port together; field of view and aspect ratio stay.
    c->data.cameraData = *data;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Camera_SetPlacement(TQ3CameraObject camera, const TQ3CameraPlacement* placement) {
    return SetPart(camera, &TQ3CameraData::placement, placement);
}

Q3_EXTERN TQ3Status Q3Camera_GetPlacement(TQ3CameraObject camera, TQ3CameraPlacement* placement) {
    return GetPart(camera, &TQ3CameraData::placement, placement);
}

Q3_EXTERN TQ3Status Q3Camera_SetRange(TQ3CameraObject camera, const TQ3CameraRange* range) {
    return SetPart(camera, &TQ3CameraData::range, range);
}

Q3_EXTERN TQ3Status Q3Camera_GetRange(TQ3CameraObject camera, TQ3CameraRange* range) {
    return GetPart(camera, &TQ3CameraData::range, range);
}

Q3_EXTERN TQ3Status Q3Camera_SetViewPort(TQ3CameraObject camera, const TQ3CameraViewPort* viewPort) {
    return SetPart(camera, &TQ3CameraData::viewPort, viewPort);
}

Q3_EXTERN TQ3Status Q3Camera_GetViewPort(TQ3CameraObject camera, TQ3CameraViewPort* viewPort) {
    return GetPart(camera, &TQ3CameraData::viewPort, viewPort);
}

Q3_EXTERN TQ3Status Q3Camera_GetWorldToView(TQ3CameraObject camera, TQ3Matrix4x4* worldToView) {
    return GetMatrix(camera, &Camera::WorldToView, worldToView);
}

Q3_EXTERN TQ3Status Q3Camera_GetViewToFrustum(TQ3CameraObject camera, TQ3Matrix4x4* viewToFrustum) {
    return GetMatrix(camera, &Camera::ViewToFrustum, viewToFrustum);
}

Q3_EXTERN TQ3Status Q3Camera_GetWorldToFrustum(TQ3CameraObject camera, TQ3Matrix4x4* worldToFrustum) {
    return GetMatrix(camera, &Camera::WorldToFrustum, worldToFrustum);
}

Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_GetData(TQ3CameraObject camera, TQ3ViewAngleAspectCameraData* data) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(data)) return kQ3Failure;
    *data = c->data;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_SetData(TQ3CameraObject camera,
                                                    const TQ3ViewAngleAspectCameraData* data) {
    Camera* c = CameraOf(camera);
    // Both parts are checked before anything is stored, so a bad angle does not leave a
    // half-changed camera.
    if (!c || !NotNull(data) || !ValidCameraData(data->cameraData) ||
        !ValidAngle(data->fov))
        return kQ3Failure;
    c->data = *data;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_SetFOV(TQ3CameraObject camera, float fov) {
    Camera* c = CameraOf(camera);
    if (!c || !ValidAngle(fov)) return kQ3Failure;
    c->data.fov = fov;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_GetFOV(TQ3CameraObject camera, float* fov) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(fov)) return kQ3Failure;
    *fov = c->data.fov;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_SetAspectRatio(TQ3CameraObject camera, float aspectRatioXToY) {
    Camera* c = CameraOf(camera);
    if (!c) return kQ3Failure;
    // Stored as given, even zero or infinity, and the getter hands the same value back; only the
    // matrix and corner calculations put 1.0 in its place.
    c->data.aspectRatioXToY = aspectRatioXToY;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_GetAspectRatio(TQ3CameraObject camera, float* aspectRatioXToY) {
    Camera* c = CameraOf(camera);
    if (!c || !NotNull(aspectRatioXToY)) return kQ3Failure;
    *aspectRatioXToY = c->data.aspectRatioXToY;
    return kQ3Success;
}

}  // extern "C"
