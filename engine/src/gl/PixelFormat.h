// Conversions between the engine's pixel types (pixmaps, textures, window
// surfaces) and the 8-bit R, G, B, A rows the GL side works with.
#pragma once

#include <cstdint>

#include "Q3Engine.h"

namespace q3::gl {

// Bytes per pixel of a pixel type; 0 for a value that is not one.
uint32_t BytesPerPixel(TQ3PixelType type);
// The pixel size in bits a pixmap of this type declares (16, 24 or 32).
uint32_t BitsPerPixel(TQ3PixelType type);

// width pixels of src (type, byte order) into width R, G, B, A quadruples.
// Types without alpha read as opaque.
void DecodeRow(const uint8_t* src, TQ3PixelType type, TQ3Endian byteOrder, uint32_t width, uint8_t* rgba);
// The reverse: width R, G, B, A quadruples into the target's layout.
void EncodeRow(const uint8_t* rgba, uint32_t width, TQ3PixelType type, TQ3Endian byteOrder, uint8_t* dst);

}  // namespace q3::gl
