#include "mesh/Material.h"

namespace orvex {

MaterialData* MaterialRecord(NIMBObject) { return nullptr; }

NIMBObject NewMaterialOver(TQ3AttributeSet set) {
    if (set != 0) Q3Object_Dispose(set);
    return nullptr;
}

}  // namespace orvex
