// Host pictures to engine texture shaders and back. Forward, a picture (and
// an optional mask) becomes a 32-bit texture whose alpha marks where the
// picture is transparent; backward, the pixmap of a texture shader becomes a
// new host picture.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Q3Engine.h"
#include "nimb_plugin.h"

namespace orvex {

// A texture shader (the caller's reference) of width x height texels whose
// top-left corner holds the picture; texels beyond the picture are all 0.
// With a readable mask, alpha = 255 - the mask pixel's green byte and parts
// of the picture beyond a smaller mask stay opaque; without one, whiteIsClear
// makes pure white fully transparent. The type is ARGB32 when some texel got
// an alpha below 255, else RGB32. None when the picture cannot be read, the
// size is not positive or the buffer cannot be had. The size is 32-bit so
// that a side of 32768 fits.
TQ3ShaderObject PictureToTextureShader(NIMBObject picture, NIMBObject mask, bool whiteIsClear, int32_t width,
                                       int32_t height);

// A texture shader over an engine copy of height x rowBytes bytes of the
// caller's pixels; none when the engine refuses them.
TQ3ShaderObject NewTextureShader(uint32_t width, uint32_t height, const uint8_t* pixels, uint32_t rowBytes,
                                 TQ3Endian byteOrder, TQ3PixelType pixelType);

// A new host picture (the caller's lock) of the shader's texture: the pixels
// of a pixmap, nil for a mipmap, a blank picture of the texture's size for
// any other kind. Nil when there is no texture or its pixels cannot be had.
NIMBObject TextureShaderToPicture(TQ3ShaderObject shader);

struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

// Pixels in a form NIMBBuildPictureFromBuffer takes: the bytes, their format
// code (kNIMBBufferRGB, kNIMBBufferBGR or kNIMBBufferARGB) and row bytes.
struct PictureBuffer {
    std::unique_ptr<uint8_t, FreeBytes> bytes;
    int32_t format = 0;
    int32_t rowBytes = 0;
    explicit operator bool() const { return bytes != nullptr; }
};

// The pixmap's pixels for the host: 32-bit types as A, R, G, B (code 3),
// 24-bit as R, G, B or B, G, R by the byte order (codes 1, 2), the two
// 5-5-5 types expanded to R, G, B (code 1). Empty for any other type, an
// empty storage or a storage shorter than the rows it describes.
PictureBuffer PixmapToPictureBuffer(const TQ3StoragePixmap& pixmap);

}  // namespace orvex
