/*
 * Redraw, update, camera and render calls return without effect; the handle is 0.
 */
#include "view/ViewRedraw.h"

namespace orvex {

void RedrawView(NIMBObject, NIMBObject) {}
void UpdateView(NIMBObject) {}
void PlaceCamera(ViewData&) {}
void RefreshFrustum(ViewData&) {}
void RenderScene(ViewData&) {}
int32_t ViewHandle(NIMBObject) { return 0; }

}  // namespace orvex
