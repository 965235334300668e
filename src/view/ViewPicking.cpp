/*
 * Reports no hit for a pick and nil for both script searches.
 */
#include "view/ViewPicking.h"

namespace orvex {

PickResult PickAt(ViewData&, int32_t, int32_t, bool, bool) { return PickResult{}; }
// Points into the view's own record, so the planes last only as long as it does.
const FrustumPlane* FrustumPlanes(ViewData& view) { return view.FrustumPlanes; }
NIMBObject FindObject(NIMBObject, int32_t, int32_t) { return nullptr; }
NIMBObject FindPoint(NIMBObject, int32_t, int32_t) { return nullptr; }

}  // namespace orvex
