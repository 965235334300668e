#include "scene/PictureShapes.h"

namespace orvex {

void AddShapePicture(NIMBObject, NIMBObject, double, int32_t) {}

void AddShapePictureWithMask(NIMBObject, NIMBObject, NIMBObject, double, int32_t) {}

}  // namespace orvex
