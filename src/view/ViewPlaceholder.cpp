/*
 * Holds the control's event rows and its mouse behaviours: a press answers false, while drag,
 * release and placeholder drawing do nothing.
 */
#include "view/ViewPlaceholder.h"

namespace orvex {

NIMBEventDefinition gViewEvents[3] = {
    {"MouseDown(X As Integer, Y As Integer) As Boolean", 0},
    {"MouseDrag(X As Integer, Y As Integer)", 0},
    {"MouseUp(X As Integer, Y As Integer)", 0},
};

void DrawPlaceholder(const NIMBRect&, const ViewData&, NIMBObject) {}
bool ViewMouseDown(NIMBObject, int32_t, int32_t) { return false; }
void ViewMouseDrag(NIMBObject, int32_t, int32_t) {}
void ViewMouseUp(NIMBObject, int32_t, int32_t) {}

}  // namespace orvex
