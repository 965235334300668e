/*
 * Cameras. The view-angle-aspect camera maps world space to the engine's
 * frustum space: x and y in -1..1 across the view port, z = 0 at hither and
 * z = -1 at yon.
 *
 * World to view puts the camera at the origin looking down -z with +y up.
 * View to frustum (row vectors, w = -z_view after the product), with hither
 * h, yon Y, f = 1 / tan(fov / 2), a = aspectRatioXToY, sx = f / a and
 * sy = f when a >= 1 (else sx = f and sy = f * a), and the view port's
 * kx = 2 / width, ky = 2 / height, cx = origin.x + width / 2,
 * cy = origin.y - height / 2 (identity for the default port (-1, 1), 2 x 2):
 *     [ sx*kx   0       0              0 ]
 *     [ 0       sy*ky   0              0 ]
 *     [ cx*kx   cy*ky   Y / (Y - h)   -1 ]
 *     [ 0       0       Y*h / (Y - h)  0 ]
 * Q3Camera_GetWorldToFrustum (world to view x view to frustum) is the one
 * matrix renderers and picking build their projection from. A yon at or
 * before hither is kept as given and sees nothing (every point maps to
 * z = 1); an aspect ratio that is not a positive number is kept and drawn
 * as 1. Hither must be above 0.
 */
#ifndef Q3_CAMERA_H
#define Q3_CAMERA_H

#include "Q3Math.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TQ3CameraPlacement {
    TQ3Point3D cameraLocation;
    TQ3Point3D pointOfInterest;
    TQ3Vector3D upVector;
} TQ3CameraPlacement;
typedef struct TQ3CameraRange { float hither, yon; } TQ3CameraRange;
typedef struct TQ3CameraViewPort { TQ3Point2D origin; float width, height; } TQ3CameraViewPort;
typedef struct TQ3CameraData {
    TQ3CameraPlacement placement;
    TQ3CameraRange range;
    TQ3CameraViewPort viewPort;
} TQ3CameraData;
typedef struct TQ3ViewAngleAspectCameraData {
    TQ3CameraData cameraData;
    float fov;               /* radians, along the smaller of width and height */
    float aspectRatioXToY;
} TQ3ViewAngleAspectCameraData;

Q3_EXTERN TQ3ObjectType Q3Camera_GetType(TQ3CameraObject camera);
Q3_EXTERN TQ3Status Q3Camera_GetData(TQ3CameraObject camera, TQ3CameraData* data);
Q3_EXTERN TQ3Status Q3Camera_SetData(TQ3CameraObject camera, const TQ3CameraData* data);
Q3_EXTERN TQ3Status Q3Camera_SetPlacement(TQ3CameraObject camera, const TQ3CameraPlacement* placement);
Q3_EXTERN TQ3Status Q3Camera_GetPlacement(TQ3CameraObject camera, TQ3CameraPlacement* placement);
Q3_EXTERN TQ3Status Q3Camera_SetRange(TQ3CameraObject camera, const TQ3CameraRange* range);
Q3_EXTERN TQ3Status Q3Camera_GetRange(TQ3CameraObject camera, TQ3CameraRange* range);
Q3_EXTERN TQ3Status Q3Camera_SetViewPort(TQ3CameraObject camera, const TQ3CameraViewPort* viewPort);
Q3_EXTERN TQ3Status Q3Camera_GetViewPort(TQ3CameraObject camera, TQ3CameraViewPort* viewPort);
Q3_EXTERN TQ3Status Q3Camera_GetWorldToView(TQ3CameraObject camera, TQ3Matrix4x4* worldToView);
Q3_EXTERN TQ3Status Q3Camera_GetViewToFrustum(TQ3CameraObject camera, TQ3Matrix4x4* viewToFrustum);
Q3_EXTERN TQ3Status Q3Camera_GetWorldToFrustum(TQ3CameraObject camera, TQ3Matrix4x4* worldToFrustum);

Q3_EXTERN TQ3CameraObject Q3ViewAngleAspectCamera_New(const TQ3ViewAngleAspectCameraData* data);
Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_GetData(TQ3CameraObject camera, TQ3ViewAngleAspectCameraData* data);
Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_SetData(TQ3CameraObject camera, const TQ3ViewAngleAspectCameraData* data);
Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_SetFOV(TQ3CameraObject camera, float fov);
Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_GetFOV(TQ3CameraObject camera, float* fov);
Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_SetAspectRatio(TQ3CameraObject camera, float aspectRatioXToY);
Q3_EXTERN TQ3Status Q3ViewAngleAspectCamera_GetAspectRatio(TQ3CameraObject camera, float* aspectRatioXToY);

#ifdef __cplusplus
}
#endif

#endif
