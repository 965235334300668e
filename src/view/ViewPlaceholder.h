// What the control shows where no scene is rendered (the design
// environment), and the mouse behaviours that raise the script's events in
// the control's own coordinates.
#pragma once

#include <cstdint>

#include "nimb_plugin.h"
#include "view/View3D.h"

namespace orvex {

// A one-pixel black frame around a fill of the sky colour, at the bounds.
void DrawPlaceholder(const NIMBRect& bounds, const ViewData& view, NIMBObject graphics);

// Behaviour slots 3, 4 and 5.
bool ViewMouseDown(NIMBObject control, int32_t x, int32_t y);
void ViewMouseDrag(NIMBObject control, int32_t x, int32_t y);
void ViewMouseUp(NIMBObject control, int32_t x, int32_t y);

// The control's event rows, in this order: MouseDown, MouseDrag, MouseUp.
extern NIMBEventDefinition gViewEvents[3];

}  // namespace orvex
