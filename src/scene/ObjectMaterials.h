// Materials and meshes found inside an Object3D's current shape. The rows
// belong to Object3D's definition; the Material and Trimesh classes are not
// built yet, so for now the counts answer 0, the reads nil, and the
// assignment changes nothing.
#pragma once

#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

int32_t ObjectMaterialCount(NIMBObject self, int32_t param);
int32_t ObjectTrimeshCount(NIMBObject self, int32_t param);
NIMBObject ObjectMaterial(NIMBObject self, int32_t index);
void SetObjectMaterial(NIMBObject self, int32_t index, NIMBObject material);
NIMBObject ObjectTrimesh(NIMBObject self, int32_t index);

}  // namespace orvex
