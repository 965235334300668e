/*
 * Turns translations, scales, rotations, quaternions and plain matrices into 4x4 matrices, and
 * either applies them at once to a view's running pass or keeps them in transform objects. Both
 * ways share the same small matrix builders, so equal data gives an equal matrix whether it is
 * submitted directly or through an object. An object's matrix is worked out when it is made, and
 * submitting it only hands that matrix to the view. Reset is the exception: it overwrites the
 * current local-to-world matrix. Submission needs a view that is in a pass; making objects does
 * not.
 */
#include "transform/Transform.h"

#include <cmath>

#include "core/Engine.h"
#include "math/MathUtil.h"
#include "view/View.h"

namespace q3 {

TQ3Status Transform::Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    // A reset object's matrix is the identity, and multiplying by it would change nothing, hence
    // the separate branch. Only the top of the state stack is overwritten; states pushed earlier
    // keep their matrices.
    if (LeafType() == kQ3TransformTypeReset) v->State().localToWorld = Identity();
    else v->ApplyTransform(matrix);
    return kQ3Success;
}

}  // namespace q3

using namespace q3;

namespace {

// The immediate counterpart of Transform::Submit: it multiplies into the same state but creates no
// object.
TQ3Status SubmitMatrix(const TQ3Matrix4x4& m, TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    v->ApplyTransform(m);
    return kQ3Success;
}

TQ3Matrix4x4 Translate(const TQ3Vector3D& t) {
    TQ3Matrix4x4 m;
    Q3Matrix4x4_SetTranslate(&m, t.x, t.y, t.z);
    return m;
}

TQ3Matrix4x4 ScaleBy(const TQ3Vector3D& s) {
    TQ3Matrix4x4 m;
    Q3Matrix4x4_SetScale(&m, s.x, s.y, s.z);
    return m;
}

TQ3Matrix4x4 Rotation(const TQ3Quaternion& q) {
    TQ3Matrix4x4 m;
    Q3Matrix4x4_SetQuaternion(&m, &q);
    return m;
}

bool ValidAxis(const TQ3RotateTransformData* data) {
    if (!NotNull(data)) return false;
    const int32_t axis = RawEnum(data->axis);
    // Without this check an axis outside X to Z would match none of the comparisons in AboutAxis,
    // and all three angles would silently be 0. The test relies on the three axis constants being
    // consecutive.
    if (axis < kQ3AxisX || axis > kQ3AxisZ) {
        PostError(kQ3ErrorInvalidParameter);
        return false;
    }
    return true;
}

// Puts the angle on one axis and 0 on the others: axis Y with 1.5 radians gives (0, 1.5, 0). With
// two angles at 0, the order in which the three rotations combine has no effect. The axis must
// have passed ValidAxis.
TQ3Matrix4x4 AboutAxis(const TQ3RotateTransformData& data) {
    float x = data.axis == kQ3AxisX ? data.radians : 0.0f;
    float y = data.axis == kQ3AxisY ? data.radians : 0.0f;
    float z = data.axis == kQ3AxisZ ? data.radians : 0.0f;
    TQ3Matrix4x4 m;
    Q3Matrix4x4_SetRotate_XYZ(&m, x, y, z);
    return m;
}

// Kinds that can be read back from the matrix alone leave the record at its defaults.
TQ3TransformObject NewTransform(TQ3ObjectType kind, const TQ3Matrix4x4& m, const TransformRecord& record = {}) {
    return Register(std::make_unique<Transform>(kind, m, record));
}

// Accepts a transform of any kind; callers that care which one ask for its leaf type.
Transform* TransformOf(TQ3TransformObject transform) { return Get<Transform>(transform, kQ3ShapeTypeTransform); }

}  // namespace

extern "C" {

Q3_EXTERN TQ3ObjectType Q3Transform_GetType(TQ3TransformObject transform) {
    Transform* t = TransformOf(transform);
    return t ? t->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3Transform_GetMatrix(TQ3TransformObject transform, TQ3Matrix4x4* matrix) {
    Transform* t = TransformOf(transform);
    // A reset transform gives the identity here, so only Q3Transform_GetType tells it from a
    // transform that does nothing.
    if (!t || !NotNull(matrix)) return kQ3Failure;
    *matrix = t->matrix;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Transform_Submit(TQ3TransformObject transform, TQ3ViewObject view) {
    Transform* t = TransformOf(transform);
    return t ? t->Submit(view) : kQ3Failure;
}

Q3_EXTERN TQ3Status Q3TranslateTransform_Submit(const TQ3Vector3D* translate, TQ3ViewObject view) {
    // Has to come first, because the vector is dereferenced to build the matrix before
    // SubmitMatrix looks at the view.
    if (!NotNull(translate)) return kQ3Failure;
    return SubmitMatrix(Translate(*translate), view);
}

Q3_EXTERN TQ3Status Q3ScaleTransform_Submit(const TQ3Vector3D* scale, TQ3ViewObject view) {
    if (!NotNull(scale)) return kQ3Failure;
    return SubmitMatrix(ScaleBy(*scale), view);
}

Q3_EXTERN TQ3Status Q3QuaternionTransform_Submit(const TQ3Quaternion* quaternion, TQ3ViewObject view) {
    if (!NotNull(quaternion)) return kQ3Failure;
    return SubmitMatrix(Rotation(*quaternion), view);
}

Q3_EXTERN TQ3Status Q3MatrixTransform_Submit(const TQ3Matrix4x4* matrix, TQ3ViewObject view) {
    if (!NotNull(matrix)) return kQ3Failure;
    return SubmitMatrix(*matrix, view);
}

Q3_EXTERN TQ3Status Q3RotateTransform_Submit(const TQ3RotateTransformData* data, TQ3ViewObject view) {
    if (!ValidAxis(data)) return kQ3Failure;
    return SubmitMatrix(AboutAxis(*data), view);
}

Q3_EXTERN TQ3Status Q3ResetTransform_Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    // The same overwrite that Transform::Submit does for a reset object.
    v->State().localToWorld = Identity();
    return kQ3Success;
}

Q3_EXTERN TQ3TransformObject Q3TranslateTransform_New(const TQ3Vector3D* translate) {
    if (!NotNull(translate)) return 0;
    return NewTransform(kQ3TransformTypeTranslate, Translate(*translate));
}

Q3_EXTERN TQ3TransformObject Q3ScaleTransform_New(const TQ3Vector3D* scale) {
    if (!NotNull(scale)) return 0;
    return NewTransform(kQ3TransformTypeScale, ScaleBy(*scale));
}

Q3_EXTERN TQ3TransformObject Q3QuaternionTransform_New(const TQ3Quaternion* quaternion) {
    if (!NotNull(quaternion)) return 0;
    // Submit reads only the matrix, never the record, so code that changes one of them later has
    // to change the other to match.
    TransformRecord record;
    record.quaternion = *quaternion;
    return NewTransform(kQ3TransformTypeQuaternion, Rotation(*quaternion), record);
}

Q3_EXTERN TQ3TransformObject Q3MatrixTransform_New(const TQ3Matrix4x4* matrix) {
    if (!NotNull(matrix)) return 0;
    return NewTransform(kQ3TransformTypeMatrix, *matrix);
}

Q3_EXTERN TQ3TransformObject Q3RotateTransform_New(const TQ3RotateTransformData* data) {
    if (!ValidAxis(data)) return 0;
    TransformRecord record;
    record.axis = data->axis;
    record.radians = data->radians;
    return NewTransform(kQ3TransformTypeRotate, AboutAxis(*data), record);
}

Q3_EXTERN TQ3TransformObject Q3RotateAboutAxisTransform_New(const TQ3RotateAboutAxisTransformData* data) {
    if (!NotNull(data)) return 0;
    // The matrix is built from the normalized axis, while the record below keeps the orientation
    // as given: for (0, 0, 2) the rotation uses (0, 0, 1) and the record holds (0, 0, 2).
    TQ3Vector3D axis = Normalized(data->orientation);
    TQ3Matrix4x4 m;
    Q3Matrix4x4_SetRotateAboutAxis(&m, &data->origin, &axis, data->radians);
    TransformRecord record;
    record.radians = data->radians;
    record.origin = data->origin;
    record.orientation = data->orientation;
    return NewTransform(kQ3TransformTypeRotateAboutAxis, m, record);
}

// The identity only fills the matrix field; submission goes by the kind and does not multiply it
// in.
Q3_EXTERN TQ3TransformObject Q3ResetTransform_New(void) { return NewTransform(kQ3TransformTypeReset, Identity()); }

}  // extern "C"
