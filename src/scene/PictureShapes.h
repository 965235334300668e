// Pictures as shapes of an Object3D: a rectangle centred on the object's
// origin in its XY plane, facing +Z, as large as the picture times a scale,
// textured with the picture sized up to powers of two. Without a mask pure
// white is transparent; a mask decides instead. The rows belong to
// Object3D's definition.
#pragma once

#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

void AddShapePicture(NIMBObject self, NIMBObject image, double scale, int32_t insertPos);
// A nil mask behaves as none.
void AddShapePictureWithMask(NIMBObject self, NIMBObject image, NIMBObject mask, double scale, int32_t insertPos);

}  // namespace orvex
