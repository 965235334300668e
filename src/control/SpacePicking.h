// Picking under a control point, and the six planes of the camera's visible
// volume that Bounds3D's InView tests (its row is declared here).
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "control/OrvexSpace.h"
#include "nimb_plugin.h"

namespace orvex {

struct PickResult {
    bool hit;
    NIMBObject element;  // locked for the caller when asked for
    TQ3Point3D point;    // world coordinates
};

// Runs a pick pass at a control point (x, y from the control's top left).
// No hit before the engine view exists, while the view draws or another
// pick runs (asked for from a Render handler), or when the element hit has
// left the scene by the end of the pass.
PickResult PickAt(OrvexSpaceData& view, int32_t x, int32_t y, bool elementWanted, bool pointWanted);

// The six world-space planes, recomputed when the camera has changed since;
// nullptr while there is no engine view. A camera that sees nothing (yon at
// or before hither) gives planes that are not numbers, outside which every
// point lies.
const FrustumPlane* FrustumPlanes(OrvexSpaceData& view);

// The planes of the engine view's camera as it stands, in double precision;
// false when it has none or sees nothing.
bool ViewVolumePlanes(TQ3ViewObject engineView, VolumePlane planes[kPlaneCount]);

}  // namespace orvex
