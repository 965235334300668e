// The view's light group: the ambient and flood lights of the control, the
// script's Light3D list, and the update that runs before every rendering.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "control/OrvexSpace.h"
#include "nimb_plugin.h"

namespace orvex {

// Positions of the view's own lights in its light group; also the
// parameters of the AmbientLight/AmbientColor and FloodLight/FloodColor rows.
enum : int32_t { kAmbientLightPosition = 0, kFloodLightPosition = 1 };

// Brings the flood direction and every listed light's engine light up to
// date, putting new engine lights into the group.
void UpdateLightGroup(OrvexSpaceData& view);

// The object at a position of the light group as a new reference, or 0.
TQ3LightObject LightGroupLight(OrvexSpaceData& view, int32_t position);

// Takes every position holding the engine light out of the group.
void RemoveFromLightGroup(OrvexSpaceData& view, TQ3LightObject light);

// Releases the view's locks on its listed lights and empties the list (close).
void ReleaseLights(OrvexSpaceData& view);

}  // namespace orvex
