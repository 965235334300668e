// Drawing the scene: the redraw behaviour, the script's Update, the camera
// placement that follows the Camera element, and the rendering loop.
#pragma once

#include "control/OrvexSpace.h"
#include "nimb_plugin.h"

namespace orvex {

// Behaviour slot 2: at run time makes or resizes the engine view, places
// the camera, updates the lights and renders; in the design environment
// draws the placeholder.
void RedrawView(NIMBObject control, NIMBObject graphics);

// Places the engine camera from the Camera element when it moved or turned
// since the last placement (making a camera element when there is none).
void PlaceCamera(OrvexSpaceData& view);

// Fetches the engine camera's world-to-frustum matrix into the view and
// marks the frustum planes stale. Run whenever the camera's placement,
// range, field of view or aspect ratio changes, so that the visible volume
// scripts test is always the one drawn.
void RefreshFrustum(OrvexSpaceData& view);

// One complete rendering into the engine view's draw context. Refused while
// a rendering of the same view runs (asked for from one of its handlers).
void RenderScene(OrvexSpaceData& view);

// Whether the view's rendering loop is running.
bool ViewIsRendering(const OrvexSpaceData& view);

}  // namespace orvex
