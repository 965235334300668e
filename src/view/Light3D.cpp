/*
 * Gives a null record for any object and false for any light.
 */
#include "view/Light3D.h"

namespace orvex {

Light3DData* Light3DRecord(NIMBObject) { return nullptr; }
bool ApplyLight(Light3DData&) { return false; }

}  // namespace orvex
