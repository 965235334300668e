/*
 * Builds the pixel store behind a picture and converts between caller layouts, 0xRRGGBB colours
 * and the B, G, R, A bytes kept in memory. Both factories pass through ValidSize and FromBuffer
 * allocates through Create, so a returned image has storage for its whole width and height. The
 * pixel accessors do no bounds check; callers keep x and y inside the image.
 */
#include "picture/PictureImage.h"

#include <new>

namespace orvex::host {

bool PictureImage::ValidSize(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

std::optional<PictureImage> PictureImage::Create(int32_t width, int32_t height, uint32_t rgb) {
    if (!ValidSize(width, height)) return std::nullopt;
    PictureImage image;
    try {
        // The largest accepted size takes 16384 * 16384 * 4 = 2^30 bytes. Width and height are
        // stored only once this has succeeded.
        image.pixels_.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    image.width_ = width;
    image.height_ = height;
    image.Fill(rgb);
    return image;
}

std::optional<PictureImage> PictureImage::FromBuffer(int32_t width, int32_t height, int32_t format,
                                                     const void* buffer, int32_t rowBytes) {
    int32_t bytesPerPixel = 0;
    switch (format) {
        case 1: case 2: bytesPerPixel = 3; break;
        case 3: bytesPerPixel = 4; break;
        default: return std::nullopt;
    }
    // ValidSize comes before the product, which therefore stays at or below 65536. Two format 1
    // pixels need 6 bytes, so a rowBytes of 8 passes and its 2 padding bytes are skipped by the
    // row step below.
    if (!buffer || !ValidSize(width, height) || rowBytes < width * bytesPerPixel) return std::nullopt;
    auto image = Create(width, height);
    if (!image) return std::nullopt;
    const auto* src = static_cast<const uint8_t*>(buffer);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + size_t(y) * size_t(rowBytes);
        uint8_t* d = image->PixelAt(0, y);
        for (int32_t x = 0; x < width; ++x, s += bytesPerPixel, d += 4) {
            switch (format) {
                case 1: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 255; break;
                case 2: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; break;
                default: d[0] = s[3]; d[1] = s[2]; d[2] = s[1]; d[3] = s[0]; break;
            }
        }
    }
    return image;
}

uint32_t PictureImage::Rgb(int32_t x, int32_t y) const {
    const uint8_t* p = PixelAt(x, y);
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

void PictureImage::SetRgb(int32_t x, int32_t y, uint32_t rgb) {
    uint8_t* p = PixelAt(x, y);
    p[0] = rgb & 0xFF;
    p[1] = (rgb >> 8) & 0xFF;
    p[2] = (rgb >> 16) & 0xFF;
    p[3] = 255;
}

void PictureImage::Fill(uint32_t rgb, uint8_t alpha) {
    // Adding to i rather than subtracting from size() keeps an empty vector out of the loop, since
    // size() - 3 would wrap.
    for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
        pixels_[i] = rgb & 0xFF;
        pixels_[i + 1] = (rgb >> 8) & 0xFF;
        pixels_[i + 2] = (rgb >> 16) & 0xFF;
        pixels_[i + 3] = alpha;
    }
}

}  // namespace orvex::host
