#include "scene/ObjectMaterials.h"

namespace orvex {

int32_t ObjectMaterialCount(NIMBObject, int32_t) { return 0; }

int32_t ObjectTrimeshCount(NIMBObject, int32_t) { return 0; }

NIMBObject ObjectMaterial(NIMBObject, int32_t) { return nullptr; }

void SetObjectMaterial(NIMBObject, int32_t, NIMBObject) {}

NIMBObject ObjectTrimesh(NIMBObject, int32_t) { return nullptr; }

}  // namespace orvex
