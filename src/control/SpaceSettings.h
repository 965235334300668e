// The camera range, field of view, sky colour, fog and wireframe settings:
// their clamping and their effect on a live view's engine objects.
#pragma once

#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

int32_t GetHither(NIMBObject control, int32_t param);
void SetHither(NIMBObject control, int32_t param, int32_t value);
int32_t GetYon(NIMBObject control, int32_t param);
void SetYon(NIMBObject control, int32_t param, int32_t value);
void SetFieldOfView(NIMBObject control, int32_t param, int32_t value);
void SetSkyColor(NIMBObject control, int32_t param, int32_t value);
int32_t GetFogStart(NIMBObject control, int32_t param);
void SetFogStart(NIMBObject control, int32_t param, int32_t value);
void SetWireframe(NIMBObject control, int32_t param, bool value);

}  // namespace orvex
