// Offscreen capture: the scene rendered once more into a pixel buffer of a
// chosen size, handed to the host as a picture.
#pragma once

#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

// The scene captured at a size (0 x 0: the control's); nil before the
// engine view exists, for sizes beyond 16 bits and when no buffer can be had.
NIMBObject GetPictureSized(NIMBObject control, int32_t width, int32_t height, int32_t depth);

// Behaviour slot 12.
void DrawViewOffscreen(NIMBObject control, NIMBObject graphics);

}  // namespace orvex
