// The view-angle-aspect camera and its matrices (row-vector convention,
// p' = p x M).
//
// World to view: the camera sits at the origin looking down -z with +y up.
// With z = normalise(location - pointOfInterest), x = normalise(up x z) and
// y = z x x, the rows are
//     [ x.x  y.x  z.x  0 ]
//     [ x.y  y.y  z.y  0 ]
//     [ x.z  y.z  z.z  0 ]
//     [ -L.x -L.y -L.z 1 ]   with L = (location.x, location.y, location.z)
//                             dotted with x, y and z respectively.
//
// View to frustum: x and y land in -1..1 across the view port, z = 0 at
// hither and z = -1 at yon (after the divide by w = -z_view). With h, Y the
// hither and yon distances, f = 1 / tan(fov / 2) and a = aspectRatioXToY,
// the fov spans the smaller view dimension:
//     a >= 1: sy = f, sx = f / a        a < 1: sx = f, sy = f * a
// and with the view port (origin o, width W, height H; default (-1, 1), 2, 2)
// kx = 2 / W, ky = 2 / H, cx = o.x + W / 2, cy = o.y - H / 2:
//     [ sx*kx     0        0              0 ]
//     [ 0         sy*ky    0              0 ]
//     [ cx*kx     cy*ky    Y / (Y - h)   -1 ]
//     [ 0         0        Y*h / (Y - h)  0 ]
// so a view point (x, y, z) maps to x_f = (sx * x / -z - cx) * kx and
// z_f = (Y z + Y h) / ((Y - h) * -z). A yon at or before hither is kept as
// given; its volume is empty (column 2 becomes (0, 0, -1, 0): z_f = 1 for
// every point), so nothing is drawn and picking through it fails. An aspect
// ratio that is not a positive number is kept too and drawn as 1.
//
// World to frustum = world to view x view to frustum; renderers build their
// projection from Q3Camera_GetWorldToFrustum alone.
#pragma once

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3 {

class Camera : public Object {
public:
    explicit Camera(const TQ3ViewAngleAspectCameraData& data)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeCamera, kQ3CameraTypeViewAngleAspect}),
          data(data) {}

    TQ3Matrix4x4 WorldToView() const;
    TQ3Matrix4x4 ViewToFrustum() const;
    TQ3Matrix4x4 WorldToFrustum() const;

    // The world point at frustum x, y (-1..1 across the view port) on the
    // hither plane, or on the yon plane when atYon. Worked out from the
    // camera's own parameters in double precision: inverting the float
    // world-to-frustum matrix loses everything once yon / hither nears 1e7.
    // False when yon is at or before hither (the volume is empty).
    bool FrustumToWorld(double x, double y, bool atYon, double world[3]) const;

    TQ3ViewAngleAspectCameraData data;
};

// Checks what a camera needs to give sound matrices: a look direction not
// along the up vector, a finite range with hither above 0, a view port with
// area (posts kQ3ErrorInvalidParameter).
bool ValidCameraData(const TQ3CameraData& data);

}  // namespace q3
