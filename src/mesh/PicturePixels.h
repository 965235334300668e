// The pixels of a host picture as the texture conversions read them. The
// host hands a locked picture out as a Windows bitmap (description kind 7);
// BitmapPicturePixels reads that bitmap. An object lives for one conversion
// and keeps the picture's description locked meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "nimb_plugin.h"

namespace orvex {

class PicturePixels {
public:
    explicit PicturePixels(NIMBObject picture);
    virtual ~PicturePixels();
    PicturePixels(const PicturePixels&) = delete;
    PicturePixels& operator=(const PicturePixels&) = delete;

    // Byte address of pixel row 0, or null when the pixels cannot be read.
    virtual const uint8_t* BaseAddress() const = 0;
    virtual int32_t RowBytes() const = 0;
    virtual int32_t BytesPerPixel() const = 0;
    // The engine pixel type of the source.
    virtual int32_t PixelType() const = 0;
    virtual int32_t Width() const { return description_.width; }
    virtual int32_t Height() const { return description_.height; }
    // One 4-byte engine pixel A, R, G, B from a source pixel.
    virtual void CopyPixel(uint8_t* dst, const uint8_t* src, uint8_t alpha) const = 0;
    // As CopyPixel with alpha 255, except that pure white becomes all 0
    // (fully transparent); true when it did so.
    virtual bool CopyPixelWhiteClear(uint8_t* dst, const uint8_t* src) const = 0;

protected:
    NIMBObject picture_;                    // borrowed
    NIMBPictureDescription description_{};
    bool locked_ = false;                   // only a lock we hold is given back
};

// Reads the Windows bitmap of the picture's description: at least three
// bytes a pixel, blue, green, red in memory, rows from the base address on.
class BitmapPicturePixels final : public PicturePixels {
public:
    explicit BitmapPicturePixels(NIMBObject picture);
    ~BitmapPicturePixels() override;

    const uint8_t* BaseAddress() const override { return baseAddress_; }
    int32_t RowBytes() const override { return rowBytes_; }
    int32_t BytesPerPixel() const override { return bytesPerPixel_; }
    int32_t PixelType() const override;
    // The description's size, cut to what the bitmap holds, so that a
    // description larger than its bitmap is never read past the bitmap.
    int32_t Width() const override;
    int32_t Height() const override;
    void CopyPixel(uint8_t* dst, const uint8_t* src, uint8_t alpha) const override;
    bool CopyPixelWhiteClear(uint8_t* dst, const uint8_t* src) const override;

private:
    const uint8_t* baseAddress_ = nullptr;
    int32_t bytesPerPixel_ = 0;
    int32_t rowBytes_ = 0;
    int32_t bitmapColumns_ = 0;  // whole pixels in a row of the bitmap
    int32_t bitmapRows_ = 0;
};

// A new BitmapPicturePixels for the picture; null when memory is short.
std::unique_ptr<PicturePixels> NewPicturePixels(NIMBObject picture);

struct PictureSize {
    int32_t width;
    int32_t height;
};

// A picture's size from its description (lockPictureDescription, then the
// unlock); 0 x 0 when it cannot be described.
PictureSize PictureSizeOf(NIMBObject picture);

}  // namespace orvex
