// The camera range, field of view, sky colour, fog and wireframe settings:
// their clamping and their effect on a live view's engine objects.
#pragma once

#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

// The setters of the camera's range and angle (their rows are in
// SpaceSettings.cpp); the engine view's tests call them directly.
void SetHither(NIMBObject control, int32_t param, int32_t value);
void SetYon(NIMBObject control, int32_t param, int32_t value);
void SetFieldOfView(NIMBObject control, int32_t param, int32_t value);

}  // namespace orvex
