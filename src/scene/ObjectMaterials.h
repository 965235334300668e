// Materials and meshes found inside an Object3D's current shape, numbered in
// a fixed walk order: the attribute sets are read, replaced and removed in
// place through Materials, the triangle meshes copied out as independent
// Trimesh elements. Without a current shape the counts are 0, the reads nil
// and the assignment changes nothing. The rows belong to Object3D's
// definition.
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
