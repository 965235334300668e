// The pixels of a host picture: 32-bit pixels, bytes B, G, R, A in memory,
// rows top-down, rows packed (rowBytes = width * 4). Sizes are checked once,
// here, so nothing downstream sees an empty or oversized image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace orvex::host {

class PictureImage {
public:
    static constexpr int32_t kMaxSide = 16384;

    // A width x height image, every pixel set to colour 0xRRGGBB, alpha 255;
    // nullopt when a side is below 1 or above kMaxSide, or memory is short.
    static std::optional<PictureImage> Create(int32_t width, int32_t height, uint32_t rgb = 0xFFFFFF);

    // Copies a caller's buffer in one of the buffer format codes (1 RGB,
    // 2 BGR, 3 ARGB); nullopt for any other code, a bad size, a null buffer or
    // a row length shorter than a row of pixels.
    static std::optional<PictureImage> FromBuffer(int32_t width, int32_t height, int32_t format,
                                                  const void* buffer, int32_t rowBytes);

    static bool ValidSize(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t RowBytes() const { return width_ * 4; }
    uint8_t* Bits() { return pixels_.data(); }
    const uint8_t* Bits() const { return pixels_.data(); }
    uint8_t* PixelAt(int32_t x, int32_t y) { return pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4; }
    const uint8_t* PixelAt(int32_t x, int32_t y) const {
        return pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
    }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // 0xRRGGBB of a pixel inside the image.
    uint32_t Rgb(int32_t x, int32_t y) const;
    // Sets a pixel inside the image to 0xRRGGBB with alpha 255.
    void SetRgb(int32_t x, int32_t y, uint32_t rgb);
    void Fill(uint32_t rgb, uint8_t alpha = 255);

private:
    PictureImage() = default;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> pixels_;
};

// PNG files: 8-bit RGB and RGBA are read as they are; palette, grey and
// 16-bit images are expanded to 8-bit RGBA. Saving writes 8-bit RGBA.
std::optional<PictureImage> LoadPng(const std::string& path, std::string* error = nullptr);
bool SavePng(const PictureImage& image, const std::string& path, std::string* error = nullptr);
// Writes to an open stream (standard output, say), which stays open.
bool SavePng(const PictureImage& image, std::FILE* file, std::string* error = nullptr);
// The same from B, G, R, A rows in place (a surface's), rowBytes apart.
bool SavePng(const uint8_t* bgra, int32_t width, int32_t height, int32_t rowBytes, std::FILE* file,
             std::string* error = nullptr);

}  // namespace orvex::host
