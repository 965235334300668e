/*
 * Locks a host picture for as long as an object lives and presents the Windows bitmap behind it as
 * rows of raw bytes, turned into A, R, G, B texels one at a time. The base constructor takes the
 * lock first, because the derived one finds the bitmap's handle in the locked description. A
 * failure at any step leaves the base address null, which callers must test before they read a
 * pixel.
 */
#include "mesh/PicturePixels.h"

#include <algorithm>
#include <new>

#include "OsWindows.h"
#include "Q3Engine.h"
#include "plugin/HostServices.h"

namespace orvex {

PicturePixels::PicturePixels(NIMBObject picture) : picture_(picture) {
    if (picture_ != nullptr)
        locked_ = nimb::NIMBLockPictureDescription(picture_, &description_, NIMB_PICTURE_DESCRIPTION_BITMAP);
    if (!locked_) description_ = NIMBPictureDescription{};
}

PicturePixels::~PicturePixels() {
    if (locked_) nimb::unlockPictureDescription(picture_);
}

BitmapPicturePixels::BitmapPicturePixels(NIMBObject picture) : PicturePixels(picture) {
    if (!locked_) return;
    BITMAP bitmap{};
    if (GetObjectA(OsHandle_FromWord(description_.bitmapHandle), sizeof bitmap, &bitmap) != int(sizeof bitmap)) return;
    const int32_t bytesPerPixel = bitmap.bmBitsPixel / 8;
    // Fewer than three bytes a pixel hold no blue, green, red to read: such
    // a bitmap counts as unreadable.
    if (bitmap.bmBits == nullptr || bytesPerPixel < 3 || bitmap.bmWidth < 0 || bitmap.bmHeight < 0 ||
        bitmap.bmWidthBytes < 0) {
        return;
    }
    baseAddress_ = static_cast<const uint8_t*>(bitmap.bmBits);
    bytesPerPixel_ = bytesPerPixel;
    rowBytes_ = bitmap.bmWidthBytes;
    // Counts whole pixels only: a row of 10 bytes at 3 bytes a pixel holds 3, even if the bitmap
    // claims a width of 4.
    bitmapColumns_ = std::min(bitmap.bmWidth, bitmap.bmWidthBytes / bytesPerPixel);
    bitmapRows_ = bitmap.bmHeight;
}

BitmapPicturePixels::~BitmapPicturePixels() {
    if (locked_) GlobalUnlock(OsHandle_FromWord(description_.bitmapHandle));
}

// A 32-bit bitmap reports this type too, since the copies below read three colour bytes and ignore
// a fourth.
int32_t BitmapPicturePixels::PixelType() const { return kQ3PixelTypeRGB24; }

// A negative described width becomes 0. The upper bound starts at 0 and is never set negative, as
// std::clamp requires.
int32_t BitmapPicturePixels::Width() const { return std::clamp(PicturePixels::Width(), 0, bitmapColumns_); }

int32_t BitmapPicturePixels::Height() const { return std::clamp(PicturePixels::Height(), 0, bitmapRows_); }

void BitmapPicturePixels::CopyPixel(uint8_t* dst, const uint8_t* src, uint8_t alpha) const {
    dst[0] = alpha;
    dst[1] = src[2];
    dst[2] = src[1];
    dst[3] = src[0];
}

bool BitmapPicturePixels::CopyPixelWhiteClear(uint8_t* dst, const uint8_t* src) const {
    if (src[0] == 255 && src[1] == 255 && src[2] == 255) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0;
        return true;
    }
    CopyPixel(dst, src, 255);
    return false;
}

std::unique_ptr<PicturePixels> NewPicturePixels(NIMBObject picture) {
    return std::unique_ptr<PicturePixels>(new (std::nothrow) BitmapPicturePixels(picture));
}

PictureSize PictureSizeOf(NIMBObject picture) {
    NIMBPictureDescription description{};
    if (picture == nullptr || !nimb::lockPictureDescription(picture, &description)) return PictureSize{0, 0};
    const PictureSize size{description.width, description.height};
    nimb::unlockPictureDescription(picture);
    return size;
}

}  // namespace orvex
