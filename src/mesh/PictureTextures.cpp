/*
 * Converts pixels between host pictures and engine pixmap textures through a temporary byte
 * buffer. Forward, a zeroed buffer is filled with A, R, G, B texels, copied into engine storage
 * and wrapped in a texture and then a shader. Backward, the shader is unwrapped to its pixmap,
 * whose storage is measured against its claimed layout before its pixels are reordered or expanded
 * and handed to the host with a format code. Intermediate engine objects are disposed as soon as
 * the next step no longer needs them, and the buffers free themselves on every return.
 */
#include "mesh/PictureTextures.h"

#include <algorithm>
#include <cstring>

#include "mesh/PicturePixels.h"
#include "plugin/HostServices.h"

namespace orvex {
namespace {

constexpr uint32_t kTexelBytes = 4;

using Bytes = std::unique_ptr<uint8_t, FreeBytes>;

// Sizes come in as 64 bits so that a product too large for size_t is refused here. Where size_t
// has 32 bits, the cast alone would turn 4294967300 into a block of 4 bytes.
Bytes AllocateBytes(uint64_t size, bool clear) {
    if (size == 0 || size > SIZE_MAX) return nullptr;
    void* bytes = clear ? std::calloc(size_t(size), 1) : std::malloc(size_t(size));
    return Bytes(static_cast<uint8_t*>(bytes));
}

uint32_t BitsPerPixel(TQ3PixelType type) {
    switch (type) {
        case kQ3PixelTypeRGB32:
        case kQ3PixelTypeARGB32: return 32;
        case kQ3PixelTypeRGB24: return 24;
        case kQ3PixelTypeRGB16:
        case kQ3PixelTypeARGB16:
        case kQ3PixelTypeRGB16_565: return 16;
    }
    return 0;
}

// The whole storage in a new buffer; empty when it cannot be read, or when
// it is shorter than rows of rowBytes ending in a row of width x bytesPerPixel.
Bytes ReadPixmapBytes(const TQ3StoragePixmap& pixmap, uint32_t bytesPerPixel, uint32_t* size) {
    if (Q3Storage_GetSize(pixmap.image, size) != kQ3Success || *size == 0) return nullptr;
    // Zero is refused before height - 1 is formed below, which would wrap to 4294967295. The upper
    // limits let callers cast width, height and row bytes to int32_t.
    if (pixmap.width == 0 || pixmap.height == 0 || pixmap.width > INT32_MAX || pixmap.height > INT32_MAX)
        return nullptr;
    // The last row may lack its padding: 2 rows of 3 pixels at 3 bytes with rowBytes 12 need 12 +
    // 9 = 21 bytes, not 24.
    const uint64_t rowNeeded = uint64_t(pixmap.width) * bytesPerPixel;
    if (pixmap.rowBytes < rowNeeded || pixmap.rowBytes > INT32_MAX ||
        uint64_t(pixmap.rowBytes) * (pixmap.height - 1) + rowNeeded > *size) {
        return nullptr;
    }
    Bytes bytes = AllocateBytes(*size, false);
    TQ3Uns32 read = 0;
    // A short read counts as failure, because the buffer was not cleared and its tail would hold
    // indeterminate bytes.
    if (!bytes || Q3Storage_GetData(pixmap.image, 0, *size, bytes.get(), &read) != kQ3Success || read != *size)
        return nullptr;
    return bytes;
}

// Little-endian 32-bit words lie B, G, R, A in memory; the host wants A, R, G, B.
void ReverseTexels(const TQ3StoragePixmap& pixmap, uint8_t* bytes) {
    for (uint32_t y = 0; y < pixmap.height; ++y) {
        // Each row starts afresh from rowBytes, so padding after the last texel is stepped over
        // and left unswapped.
        uint8_t* p = bytes + size_t(y) * pixmap.rowBytes;
        for (uint32_t x = 0; x < pixmap.width; ++x, p += 4) {
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
        }
    }
}

// 5 bits of a 16-bit pixel to 8; 31 becomes 255.
uint8_t Expand5(uint32_t value) { return static_cast<uint8_t>((value & 31) * 8.258); }

PictureBuffer ExpandPixels16(const TQ3StoragePixmap& pixmap) {
    uint32_t size = 0;
    Bytes words = ReadPixmapBytes(pixmap, 2, &size);
    if (!words) return {};
    // Output rows are packed without the source's padding. Three bytes a pixel can exceed the
    // int32_t row size although the source's two did not, hence the second check.
    const uint64_t rowBytes = uint64_t(pixmap.width) * 3;
    if (rowBytes > INT32_MAX) return {};
    PictureBuffer result;
    result.bytes = AllocateBytes(rowBytes * pixmap.height, false);
    if (!result) return {};
    result.format = kNIMBBufferRGB;
    result.rowBytes = int32_t(rowBytes);
    const bool big = pixmap.byteOrder == kQ3EndianBig;
    uint8_t* out = result.bytes.get();
    for (uint32_t y = 0; y < pixmap.height; ++y) {
        const uint8_t* in = words.get() + size_t(y) * pixmap.rowBytes;
        for (uint32_t x = 0; x < pixmap.width; ++x, in += 2, out += 3) {
            const uint32_t w = big ? (uint32_t(in[0]) << 8) | in[1] : (uint32_t(in[1]) << 8) | in[0];
            // Red is bits 10 to 14, green 5 to 9 and blue 0 to 4. Expand5 masks off what lies
            // above, including the top bit, so 0x7C00 gives 255, 0, 0 and an alpha bit is dropped.
            out[0] = Expand5(w >> 10);
            out[1] = Expand5(w >> 5);
            out[2] = Expand5(w);
        }
    }
    return result;
}

}  // namespace

TQ3ShaderObject PictureToTextureShader(NIMBObject picture, NIMBObject mask, bool whiteIsClear, int32_t width,
                                       int32_t height) {
    if (picture == nullptr || width <= 0 || height <= 0) return 0;
    const uint64_t rowBytes = uint64_t(width) * kTexelBytes;
    // 32768 x 32768 texels need 4294967296 bytes, one more than the limit, and are refused; 32768
    // x 32767 still pass.
    const uint64_t total = rowBytes * uint64_t(height);
    // The engine's storage holds at most 32-bit sizes.
    if (total > UINT32_MAX) return 0;

    std::unique_ptr<PicturePixels> pixels = NewPicturePixels(picture);
    if (!pixels || pixels->BaseAddress() == nullptr) return 0;
    std::unique_ptr<PicturePixels> maskPixels = mask != nullptr ? NewPicturePixels(mask) : nullptr;
    // An unreadable mask is treated as no mask at all, so whiteIsClear takes effect again.
    if (maskPixels && maskPixels->BaseAddress() == nullptr) maskPixels.reset();

    Bytes buffer = AllocateBytes(total, true);
    if (!buffer) return 0;

    // A picture larger than the texture is cropped at the right and bottom, not scaled.
    const int32_t rows = std::min(pixels->Height(), height);
    const int32_t columns = std::min(pixels->Width(), width);
    const int32_t sourceStep = pixels->BytesPerPixel();
    const int32_t maskRows = maskPixels ? maskPixels->Height() : 0;
    const int32_t maskColumns = maskPixels ? maskPixels->Width() : 0;
    const int32_t maskStep = maskPixels ? maskPixels->BytesPerPixel() : 0;
    bool hasAlpha = false;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* dst = buffer.get() + size_t(y) * size_t(rowBytes);
        const uint8_t* src = pixels->BaseAddress() + size_t(y) * size_t(pixels->RowBytes());
        // The green byte of each mask pixel; a mask smaller than the picture
        // leaves the rest opaque and is never read beyond its own bitmap.
        const uint8_t* maskByte = maskPixels && y < maskRows
                                      ? maskPixels->BaseAddress() + size_t(y) * size_t(maskPixels->RowBytes()) + 1
                                      : nullptr;
        for (int32_t x = 0; x < columns; ++x, src += sourceStep, dst += kTexelBytes) {
            // A usable mask takes precedence: whiteIsClear is then ignored and white pixels get
            // their alpha from the mask.
            if (maskPixels) {
                uint8_t alpha = 255;
                if (maskByte != nullptr && x < maskColumns) {
                    // A mask byte of 0 gives alpha 255, 64 gives 191 and 255 gives 0. The mask
                    // pointer advances by its own step, as its pixel size may differ from the
                    // picture's.
                    alpha = uint8_t(255 - *maskByte);
                    if (*maskByte != 0) hasAlpha = true;
                    maskByte += maskStep;
                }
                pixels->CopyPixel(dst, src, alpha);
            } else if (whiteIsClear) {
                if (pixels->CopyPixelWhiteClear(dst, src)) hasAlpha = true;
            } else {
                pixels->CopyPixel(dst, src, 255);
            }
        }
    }
    // The bytes lie A, R, G, B in memory, which is a 32-bit ARGB word in big-endian order whatever
    // the processor.
    return NewTextureShader(uint32_t(width), uint32_t(height), buffer.get(), uint32_t(rowBytes), kQ3EndianBig,
                            hasAlpha ? kQ3PixelTypeARGB32 : kQ3PixelTypeRGB32);
}

TQ3ShaderObject NewTextureShader(uint32_t width, uint32_t height, const uint8_t* pixels, uint32_t rowBytes,
                                 TQ3Endian byteOrder, TQ3PixelType pixelType) {
    const uint64_t size = uint64_t(height) * rowBytes;
    if (pixels == nullptr || size == 0 || size > UINT32_MAX) return 0;
    TQ3StorageObject storage = Q3MemoryStorage_New(pixels, TQ3Uns32(size));
    if (storage == 0) return 0;
    const TQ3StoragePixmap pixmap{storage,   width,         height,       rowBytes, BitsPerPixel(pixelType),
                                  pixelType, kQ3EndianBig, byteOrder};
    TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
    // The texture holds its own reference to the storage, so ours is dropped whether or not the
    // texture was made.
    Q3Object_Dispose(storage);
    if (texture == 0) return 0;
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    Q3Object_Dispose(texture);
    return shader;
}

NIMBObject TextureShaderToPicture(TQ3ShaderObject shader) {
    TQ3TextureObject texture = 0;
    if (Q3TextureShader_GetTexture(shader, &texture) != kQ3Success || texture == 0) return nullptr;
    NIMBObject picture = nullptr;
    switch (Q3Texture_GetType(texture)) {
        case kQ3TextureTypePixmap: {
            TQ3StoragePixmap pixmap{};
            // This break leaves only the switch, so the texture reference is still disposed at the
            // end.
            if (Q3PixmapTexture_GetPixmap(texture, &pixmap) != kQ3Success) break;
            if (PictureBuffer buffer = PixmapToPictureBuffer(pixmap)) {
                picture = nimb::NIMBBuildPictureFromBuffer(int32_t(pixmap.width), int32_t(pixmap.height),
                                                           buffer.format, buffer.bytes.get(), buffer.rowBytes);
            }
            // The pixmap came with a reference to its storage, which is due back even when no
            // picture could be built.
            Q3Object_Dispose(pixmap.image);
            break;
        }
        case kQ3TextureTypeMipmap: break;
        default: {
            TQ3Uns32 width = 0, height = 0;
            if (Q3Texture_GetWidth(texture, &width) == kQ3Success &&
                Q3Texture_GetHeight(texture, &height) == kQ3Success && width <= INT32_MAX && height <= INT32_MAX) {
                picture = nimb::newPicture(int32_t(width), int32_t(height), 32);
            }
            break;
        }
    }
    Q3Object_Dispose(texture);
    return picture;
}

PictureBuffer PixmapToPictureBuffer(const TQ3StoragePixmap& pixmap) {
    switch (pixmap.pixelType) {
        case kQ3PixelTypeRGB32:
        case kQ3PixelTypeARGB32:
        case kQ3PixelTypeRGB24: {
            const bool wide = pixmap.pixelType != kQ3PixelTypeRGB24;
            uint32_t size = 0;
            PictureBuffer result;
            // The rows keep the source's padding, so its rowBytes is passed on unchanged;
            // ReadPixmapBytes has already limited it to INT32_MAX.
            result.bytes = ReadPixmapBytes(pixmap, wide ? 4 : 3, &size);
            if (!result) return {};
            result.rowBytes = int32_t(pixmap.rowBytes);
            const bool big = pixmap.byteOrder == kQ3EndianBig;
            if (wide) {
                result.format = kNIMBBufferARGB;
                if (!big) ReverseTexels(pixmap, result.bytes.get());
            } else {
                result.format = big ? kNIMBBufferRGB : kNIMBBufferBGR;
            }
            return result;
        }
        case kQ3PixelTypeRGB16:
        // Only 5-5-5 layouts may go there. A 5-6-5 pixmap falls to the default, since those shifts
        // would split its six green bits wrongly.
        case kQ3PixelTypeARGB16: return ExpandPixels16(pixmap);
        default: return {};
    }
}

}  // namespace orvex
