/*
 * Points, vectors, colours, quaternions, matrices and bounding volumes, and
 * their arithmetic. Points transform as row vectors (p' = p x M), so a
 * translation sits in row 3 of a matrix. Q3Quaternion_Multiply(a, b) is the
 * rotation a followed by the rotation b.
 */
#ifndef Q3_MATH_H
#define Q3_MATH_H

#include "Q3Core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Plain value types and the arithmetic on them, used by the rest of the engine's interface. The
   calls work on memory the caller supplies: inputs are const pointers, and results go to a
   separate pointer, so nothing here needs releasing. A typical path builds matrices or quaternions
   from angles and axes, multiplies them in the order they should apply, then transforms points and
   vectors. Points and vectors have distinct types because translation moves a point but not a
   direction. Bounding volumes are then gathered from the points. */
typedef struct TQ3Point2D { float x, y; } TQ3Point2D;
typedef struct TQ3Param2D { float u, v; } TQ3Param2D;
typedef struct TQ3Point3D { float x, y, z; } TQ3Point3D;
/* A homogeneous 2D point standing for (x / w, y / w), so w must not be 0 for a finite point. */
typedef struct TQ3RationalPoint3D { float x, y, w; } TQ3RationalPoint3D;
typedef struct TQ3RationalPoint4D { float x, y, z, w; } TQ3RationalPoint4D;
typedef struct TQ3Vector2D { float x, y; } TQ3Vector2D;
typedef struct TQ3Vector3D { float x, y, z; } TQ3Vector3D;
/* The scalar part comes first, so the identity is {1, 0, 0, 0}; an initialiser in x, y, z, w order
   compiles but gives another rotation. */
typedef struct TQ3Quaternion { float w, x, y, z; } TQ3Quaternion;
typedef struct TQ3ColorRGB { float r, g, b; } TQ3ColorRGB;
/* Alpha comes first, so the colour part does not start at the same offset as in TQ3ColorRGB. */
typedef struct TQ3ColorARGB { float a, r, g, b; } TQ3ColorARGB;
typedef struct TQ3Tangent2D { TQ3Vector3D uTangent, vTangent; } TQ3Tangent2D;
typedef struct TQ3Matrix3x3 { float value[3][3]; } TQ3Matrix3x3;
/* Indexed as value[row][column]. With row vectors the translation is in value[3][0] to
   value[3][2], and an affine matrix has 0, 0, 0, 1 in its last column. */
typedef struct TQ3Matrix4x4 { float value[4][4]; } TQ3Matrix4x4;
typedef struct TQ3Area { TQ3Point2D min, max; } TQ3Area;
/* Check isEmpty before using min and max, since an empty box has no corners to speak of. */
typedef struct TQ3BoundingBox { TQ3Point3D min, max; TQ3Boolean isEmpty; } TQ3BoundingBox;
typedef struct TQ3BoundingSphere { TQ3Point3D origin; float radius; TQ3Boolean isEmpty; } TQ3BoundingSphere;
typedef struct TQ3PlaneEquation { TQ3Vector3D normal; float constant; } TQ3PlaneEquation;

/* Turns degrees into the radians the rotation calls take: 90 * kQ3Pi / 180 is about 1.5708. */
#define kQ3Pi 3.1415926535898f

Q3_EXTERN TQ3Point3D* Q3Point3D_Set(TQ3Point3D* point, float x, float y, float z);
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Set(TQ3Vector3D* vector, float x, float y, float z);
Q3_EXTERN float Q3Vector3D_Length(const TQ3Vector3D* vector);
/* Avoids the square root, which is enough for comparing lengths: (3, 4, 0) gives 25 where the
   length is 5. */
Q3_EXTERN float Q3Vector3D_LengthSquared(const TQ3Vector3D* vector);
/* A zero vector normalises to itself. */
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Normalize(const TQ3Vector3D* vector, TQ3Vector3D* result);
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Add(const TQ3Vector3D* a, const TQ3Vector3D* b, TQ3Vector3D* result);
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Subtract(const TQ3Vector3D* a, const TQ3Vector3D* b, TQ3Vector3D* result);
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Scale(const TQ3Vector3D* vector, float scalar, TQ3Vector3D* result);
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Negate(const TQ3Vector3D* vector, TQ3Vector3D* result);
/* Order matters: (1, 0, 0) x (0, 1, 0) is (0, 0, 1), and swapping the operands negates it.
   Parallel vectors give zero. */
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Cross(const TQ3Vector3D* a, const TQ3Vector3D* b, TQ3Vector3D* result);
Q3_EXTERN float Q3Vector3D_Dot(const TQ3Vector3D* a, const TQ3Vector3D* b);
/* Transforms as a direction: the translation row is ignored. */
Q3_EXTERN TQ3Vector3D* Q3Vector3D_Transform(const TQ3Vector3D* vector, const TQ3Matrix4x4* matrix, TQ3Vector3D* result);
Q3_EXTERN TQ3Vector3D* Q3Vector3D_TransformQuaternion(const TQ3Vector3D* vector, const TQ3Quaternion* quaternion,
                                                      TQ3Vector3D* result);

Q3_EXTERN float Q3Point3D_Distance(const TQ3Point3D* a, const TQ3Point3D* b);
Q3_EXTERN float Q3Point3D_DistanceSquared(const TQ3Point3D* a, const TQ3Point3D* b);
/* a - b */
Q3_EXTERN TQ3Vector3D* Q3Point3D_Subtract(const TQ3Point3D* a, const TQ3Point3D* b, TQ3Vector3D* result);
Q3_EXTERN TQ3Point3D* Q3Point3D_Vector3D_Add(const TQ3Point3D* point, const TQ3Vector3D* vector, TQ3Point3D* result);
Q3_EXTERN TQ3Point3D* Q3Point3D_Vector3D_Subtract(const TQ3Point3D* point, const TQ3Vector3D* vector, TQ3Point3D* result);
/* Full homogeneous transform with the divide by w. */
Q3_EXTERN TQ3Point3D* Q3Point3D_Transform(const TQ3Point3D* point, const TQ3Matrix4x4* matrix, TQ3Point3D* result);
Q3_EXTERN TQ3Point3D* Q3Point3D_TransformQuaternion(const TQ3Point3D* point, const TQ3Quaternion* quaternion,
                                                    TQ3Point3D* result);
/* (b - a) x (c - a) */
Q3_EXTERN TQ3Vector3D* Q3Point3D_CrossProductTri(const TQ3Point3D* a, const TQ3Point3D* b, const TQ3Point3D* c,
                                                 TQ3Vector3D* result);
/* Weights should add up to 1 for the result not to depend on where the origin lies. Points (0, 0,
   0) and (4, 0, 0) with weights 0.25 and 0.75 give (3, 0, 0). */
Q3_EXTERN TQ3Point3D* Q3Point3D_AffineComb(const TQ3Point3D* points, const float* weights, TQ3Uns32 count,
                                           TQ3Point3D* result);

Q3_EXTERN TQ3Quaternion* Q3Quaternion_Set(TQ3Quaternion* q, float w, float x, float y, float z);
Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetIdentity(TQ3Quaternion* q);
Q3_EXTERN TQ3Boolean Q3Quaternion_IsIdentity(const TQ3Quaternion* q);
/* For a unit quaternion the inverse is (w, -x, -y, -z), the same turn backwards. */
Q3_EXTERN TQ3Quaternion* Q3Quaternion_Invert(const TQ3Quaternion* q, TQ3Quaternion* result);
Q3_EXTERN TQ3Quaternion* Q3Quaternion_Normalize(const TQ3Quaternion* q, TQ3Quaternion* result);
/* A negative value means the two lie on opposite sides, the case Q3Quaternion_MatchReflection
   deals with. */
Q3_EXTERN float Q3Quaternion_Dot(const TQ3Quaternion* a, const TQ3Quaternion* b);
/* The rotation a followed by b; result may alias either operand. */
Q3_EXTERN TQ3Quaternion* Q3Quaternion_Multiply(const TQ3Quaternion* a, const TQ3Quaternion* b, TQ3Quaternion* result);
/* The axis is expected normalised; angle in radians. */
Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetRotateAboutAxis(TQ3Quaternion* q, const TQ3Vector3D* axis, float angle);
Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetRotate_XYZ(TQ3Quaternion* q, float xAngle, float yAngle, float zAngle);
Q3_EXTERN TQ3Quaternion* Q3Quaternion_SetMatrix(TQ3Quaternion* q, const TQ3Matrix4x4* matrix);
/* a, or -a, whichever lies on the same side as b. */
Q3_EXTERN TQ3Quaternion* Q3Quaternion_MatchReflection(const TQ3Quaternion* a, const TQ3Quaternion* b,
                                                      TQ3Quaternion* result);
/* q and -q are the same rotation but blend along different paths, so match the sign of one end to
   the other first when the shorter turn is wanted. */
Q3_EXTERN TQ3Quaternion* Q3Quaternion_InterpolateLinear(const TQ3Quaternion* a, const TQ3Quaternion* b, float t,
                                                        TQ3Quaternion* result);
Q3_EXTERN TQ3Quaternion* Q3Quaternion_InterpolateFast(const TQ3Quaternion* a, const TQ3Quaternion* b, float t,
                                                      TQ3Quaternion* result);

Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetIdentity(TQ3Matrix4x4* m);
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Copy(const TQ3Matrix4x4* m, TQ3Matrix4x4* result);
/* a x b: apply a, then b. */
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Multiply(const TQ3Matrix4x4* a, const TQ3Matrix4x4* b, TQ3Matrix4x4* result);
/* A singular matrix gives the identity-free result of zeros and fails the engine error. */
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Invert(const TQ3Matrix4x4* m, TQ3Matrix4x4* result);
/* For a pure rotation the transpose is also the inverse; with scaling or translation it is not. */
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_Transpose(const TQ3Matrix4x4* m, TQ3Matrix4x4* result);
/* Zero means the matrix is singular and Q3Matrix4x4_Invert will fail on it. */
Q3_EXTERN float Q3Matrix4x4_Determinant(const TQ3Matrix4x4* m);
/* With x = 5, value[3][0] is 5 and the point (1, 2, 3) goes to (6, 2, 3). */
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetTranslate(TQ3Matrix4x4* m, float x, float y, float z);
/* A factor of 0 flattens that axis and leaves a matrix that cannot be inverted. */
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetScale(TQ3Matrix4x4* m, float x, float y, float z);
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetQuaternion(TQ3Matrix4x4* m, const TQ3Quaternion* q);
/* Points on the line through origin along axis stay where they are. This equals moving origin to
   zero, rotating, then moving back, in that order. */
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetRotateAboutAxis(TQ3Matrix4x4* m, const TQ3Point3D* origin,
                                                       const TQ3Vector3D* axis, float angle);
Q3_EXTERN TQ3Matrix4x4* Q3Matrix4x4_SetRotate_XYZ(TQ3Matrix4x4* m, float xAngle, float yAngle, float zAngle);

/* Points are structSize bytes apart; numPoints 0 gives an empty box. */
Q3_EXTERN TQ3BoundingBox* Q3BoundingBox_SetFromPoints3D(TQ3BoundingBox* box, const TQ3Point3D* points,
                                                        TQ3Uns32 numPoints, TQ3Uns32 structSize);
Q3_EXTERN TQ3BoundingBox* Q3BoundingBox_Union(const TQ3BoundingBox* a, const TQ3BoundingBox* b,
                                              TQ3BoundingBox* result);
/* Grows a box one point at a time: (0, 0, 0) to (1, 1, 1) with the point (3, 0, -1) becomes (0, 0,
   -1) to (3, 1, 1). */
Q3_EXTERN TQ3BoundingBox* Q3BoundingBox_UnionPoint3D(const TQ3BoundingBox* box, const TQ3Point3D* point,
                                                     TQ3BoundingBox* result);
/* As for boxes, structSize is the full distance between points, so points inside larger vertex
   records can be read in place. */
Q3_EXTERN TQ3BoundingSphere* Q3BoundingSphere_SetFromPoints3D(TQ3BoundingSphere* sphere, const TQ3Point3D* points,
                                                              TQ3Uns32 numPoints, TQ3Uns32 structSize);

#ifdef __cplusplus
}
#endif

#endif
