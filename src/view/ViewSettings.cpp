/*
 * Getters for the hither, yon and fog start settings answer 0, and the setters leave the control
 * as it is, whatever value they are given.
 */
#include "view/ViewSettings.h"

namespace orvex {

int32_t GetHither(NIMBObject, int32_t) { return 0; }
void SetHither(NIMBObject, int32_t, int32_t) {}
int32_t GetYon(NIMBObject, int32_t) { return 0; }
void SetYon(NIMBObject, int32_t, int32_t) {}
void SetFieldOfView(NIMBObject, int32_t, int32_t) {}
void SetSkyColor(NIMBObject, int32_t, int32_t) {}
int32_t GetFogStart(NIMBObject, int32_t) { return 0; }
void SetFogStart(NIMBObject, int32_t, int32_t) {}
void SetWireframe(NIMBObject, int32_t, bool) {}

}  // namespace orvex
