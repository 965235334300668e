/*
 * Passes the built-in model bytes and their length to the two-argument unpacker, which returns
 * null; loading the cube returns 0.
 */
#include "view/DebugCube.h"

namespace orvex {

ByteBuffer* UnpackModel(const uint8_t*, size_t) { return nullptr; }
ByteBuffer* UnpackModel() { return UnpackModel(DebugCubeModel, DebugCubeModelLength); }
TQ3GroupObject LoadDebugCube() { return 0; }

}  // namespace orvex
