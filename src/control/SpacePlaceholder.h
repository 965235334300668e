// What the control shows where no scene is rendered (the design
// environment), and the mouse behaviours that raise the script's events in
// the control's own coordinates.
#pragma once

#include <cstdint>

#include "control/OrvexSpace.h"
#include "nimb_plugin.h"

namespace orvex {

// The start of both drawing behaviours (slots 2 and 12): the control's record,
// with its bounds, at run time; in the design environment the placeholder (a
// one-pixel black frame around a fill of the sky colour, at the bounds) is
// drawn instead and the answer is nullptr, as it is for nil.
OrvexSpaceData* RunTimeView(NIMBObject control, NIMBObject graphics, NIMBRect& bounds);

// Behaviour slots 3, 4 and 5.
bool ViewMouseDown(NIMBObject control, int32_t x, int32_t y);
void ViewMouseDrag(NIMBObject control, int32_t x, int32_t y);
void ViewMouseUp(NIMBObject control, int32_t x, int32_t y);

// The control's event rows, in this order: MouseDown, MouseDrag, MouseUp.
extern NIMBEventDefinition gViewEvents[3];

}  // namespace orvex
