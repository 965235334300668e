// What data that is not 3DMF looks like, from its first bytes: a file
// type's signature ("a PNG image", "OBJ text", ...), or "" when nothing
// known shows. Callers word their refusal with it.
#pragma once

#include <cstdint>

namespace q3::io {

const char* LooksLike(const uint8_t* data, uint32_t size);

}  // namespace q3::io
