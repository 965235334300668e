/*
 * Transforms and the state stack. Within a pass, the transform submitted last
 * acts first on the geometry (it is the innermost).
 */
#ifndef Q3_TRANSFORM_H
#define Q3_TRANSFORM_H

#include "Q3Math.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The angle is in radians, so a quarter turn is about 1.5708, not 90. */
typedef struct TQ3RotateTransformData { TQ3Axis axis; float radians; } TQ3RotateTransformData;
/* Carries an origin as well as a direction, so the axis of rotation can pass through a point other
   than (0, 0, 0). */
typedef struct TQ3RotateAboutAxisTransformData {
    TQ3Point3D origin;
    TQ3Vector3D orientation;
    float radians;
} TQ3RotateAboutAxisTransformData;

Q3_EXTERN TQ3ObjectType Q3Transform_GetType(TQ3TransformObject transform);
Q3_EXTERN TQ3Status Q3Transform_GetMatrix(TQ3TransformObject transform, TQ3Matrix4x4* matrix);
Q3_EXTERN TQ3Status Q3Transform_Submit(TQ3TransformObject transform, TQ3ViewObject view);

/* Saves the current state for the matching pop to bring back, so transforms submitted between the
   two do not reach geometry submitted after the pop. */
Q3_EXTERN TQ3Status Q3Push_Submit(TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3Pop_Submit(TQ3ViewObject view);

/* Order matters among these calls. Translating by (5, 0, 0) and then scaling by 2 takes the point
   (1, 0, 0) to 2 and then to 7 along x; submitting the scale first gives 12. */
Q3_EXTERN TQ3Status Q3TranslateTransform_Submit(const TQ3Vector3D* translate, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3ScaleTransform_Submit(const TQ3Vector3D* scale, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3QuaternionTransform_Submit(const TQ3Quaternion* quaternion, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3MatrixTransform_Submit(const TQ3Matrix4x4* matrix, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3RotateTransform_Submit(const TQ3RotateTransformData* data, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3ResetTransform_Submit(TQ3ViewObject view);

Q3_EXTERN TQ3TransformObject Q3TranslateTransform_New(const TQ3Vector3D* translate);
Q3_EXTERN TQ3TransformObject Q3ScaleTransform_New(const TQ3Vector3D* scale);
Q3_EXTERN TQ3TransformObject Q3QuaternionTransform_New(const TQ3Quaternion* quaternion);
Q3_EXTERN TQ3TransformObject Q3MatrixTransform_New(const TQ3Matrix4x4* matrix);
Q3_EXTERN TQ3TransformObject Q3RotateTransform_New(const TQ3RotateTransformData* data);
/* Has no immediate counterpart among the submit calls above: the object goes into a pass through
   Q3Transform_Submit. */
Q3_EXTERN TQ3TransformObject Q3RotateAboutAxisTransform_New(const TQ3RotateAboutAxisTransformData* data);
Q3_EXTERN TQ3TransformObject Q3ResetTransform_New(void);

#ifdef __cplusplus
}
#endif

#endif
