/*
 * Carries the packed cube model that LoadDebugCube unpacks and reads.
 */
#include "view/DebugCube.h"

namespace orvex {

const uint8_t DebugCubeModel[] = {0, 0, 0, 0};
// Taken from the array itself, so the length follows whenever the data is replaced.
const size_t DebugCubeModelLength = sizeof DebugCubeModel;

}  // namespace orvex
