// Picking under a control point and the six planes of the camera's visible volume that Bounds3D.InView tests.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "view/View3D.h"

namespace orvex {

struct PickResult {
    bool hit;
    NIMBObject element;  // locked for the caller when asked for
    TQ3Point3D point;    // world coordinates
};

// Runs a pick pass at a control point (x, y from the control's top left).
PickResult PickAt(ViewData& view, int32_t x, int32_t y, bool elementWanted, bool pointWanted);

// The six world-space planes, recomputed when the camera has moved since.
const FrustumPlane* FrustumPlanes(ViewData& view);

// Control rows.
NIMBObject FindObject(NIMBObject control, int32_t x, int32_t y);
NIMBObject FindPoint(NIMBObject control, int32_t x, int32_t y);

}  // namespace orvex
