/*
 * Answers the light rows of the view with fixed values: brightness, colour and count are 0 and a
 * light is nil. Setting, adding, removing and releasing leave the view unchanged.
 */
#include "view/ViewLights.h"

namespace orvex {

void UpdateLightGroup(ViewData&) {}
TQ3LightObject LightGroupLight(ViewData&, int32_t) { return 0; }
void RemoveFromLightGroup(ViewData&, TQ3LightObject) {}
int32_t GetLightBrightness(NIMBObject, int32_t) { return 0; }
void SetLightBrightness(NIMBObject, int32_t, int32_t) {}
int32_t GetLightColor(NIMBObject, int32_t) { return 0; }
void SetLightColor(NIMBObject, int32_t, int32_t) {}
int32_t GetLightCount(NIMBObject, int32_t) { return 0; }
void AddLight(NIMBObject, NIMBObject) {}
void RemoveLightAt(NIMBObject, int32_t) {}
void RemoveLight(NIMBObject, NIMBObject) {}
NIMBObject GetLight(NIMBObject, int32_t) { return nullptr; }
void SetLight(NIMBObject, int32_t, NIMBObject) {}
void ReleaseLights(ViewData&) {}

}  // namespace orvex
