#include "view/ViewRedraw.h"

namespace orvex {

void RedrawView(NIMBObject, NIMBObject) {}
void UpdateView(NIMBObject) {}
void PlaceCamera(ViewData&) {}
void RenderScene(ViewData&) {}

}  // namespace orvex
