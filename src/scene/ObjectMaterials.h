// Materials and meshes found inside an Object3D's current shape, numbered in
// a fixed walk order. Material(i) hands out a slot's attribute set as a
// Material that edits it in place; assigning a Material puts its set in the
// slot, shared from then on, and assigning nil empties the slot. Trimesh(i)
// copies a triangle mesh out as an independent Trimesh element. Without a
// current shape the counts are 0, the reads nil and the assignment changes
// nothing. The rows stand in Object3D's definition.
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
