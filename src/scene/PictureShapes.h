// Pictures as shapes of an Object3D: a textured rectangle in the object's XY
// plane. The rows belong to Object3D's definition; picture textures are not
// built yet, so for now both methods add nothing.
#pragma once

#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

void AddShapePicture(NIMBObject self, NIMBObject image, double scale, int32_t insertPos);
void AddShapePictureWithMask(NIMBObject self, NIMBObject image, NIMBObject mask, double scale, int32_t insertPos);

}  // namespace orvex
