// The view's light group: the ambient and flood lights of the control, the
// script's Light3D list, and the update that runs before every rendering.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "control/OrvexSpace.h"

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

// Control rows (the parameter selects the ambient or the flood light).
int32_t GetLightBrightness(NIMBObject control, int32_t param);
void SetLightBrightness(NIMBObject control, int32_t param, int32_t value);
int32_t GetLightColor(NIMBObject control, int32_t param);
void SetLightColor(NIMBObject control, int32_t param, int32_t value);
int32_t GetLightCount(NIMBObject control, int32_t param);
void AddLight(NIMBObject control, NIMBObject light);
void RemoveLightAt(NIMBObject control, int32_t index);
void RemoveLight(NIMBObject control, NIMBObject light);
NIMBObject GetLight(NIMBObject control, int32_t index);
void SetLight(NIMBObject control, int32_t index, NIMBObject light);

// Releases the view's locks on its listed lights and empties the list (close).
void ReleaseLights(OrvexSpaceData& view);

}  // namespace orvex
