// The reference cube: a 3DMF model of six textured faces packed into the
// module, unpacked and read into an engine display group once per view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Q3Engine.h"
#include "control/ByteBuffer.h"

namespace orvex {

// The packed model the module carries (DebugCubeModel.cpp, generated).
extern const uint8_t DebugCubeModel[];
extern const size_t DebugCubeModelLength;

// Unpacks a packed model: a big-endian 32-bit length L, then 16-bit
// big-endian control words (top bit set: a run of the next word, else a
// literal of that many words). The buffer holds L bytes; bytes the words do
// not reach are zero and words past L are dropped; a word cut off by the end
// of the array ends the decoding. None for an array shorter than its length
// field, or when the buffer cannot be had.
ByteBuffer* UnpackModel(const uint8_t* packed, size_t length);
ByteBuffer* UnpackModel();

// The carried model read into a new display group (empty when nothing could
// be read), or 0 when the model could not be unpacked.
TQ3GroupObject LoadDebugCube();

}  // namespace orvex
