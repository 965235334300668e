/*
 * Answers nil for a picture of either form and draws nothing offscreen.
 */
#include "view/ViewCapture.h"

namespace orvex {

NIMBObject GetPicture(NIMBObject) { return nullptr; }
NIMBObject GetPictureSized(NIMBObject, int32_t, int32_t, int32_t) { return nullptr; }
void DrawViewOffscreen(NIMBObject, NIMBObject) {}

}  // namespace orvex
