/*
 * Checks that the texels fill the stated size, widens them to 8-bit RGB and has libpng's
 * simplified API write the file.
 */
#include "TexturePng.h"

#include <png.h>

#include <cstring>

namespace orvex::cubegen {

bool WriteTexturePng(const std::vector<uint16_t>& texels, int width, int height, const std::string& path,
                     std::string& error) {
    // The signs are tested before the casts, which would turn a negative side into a huge one.
    // Past this point libpng finds every row it reads.
    if (width <= 0 || height <= 0 || texels.size() != size_t(width) * size_t(height)) {
        error = "texture size does not match its texels";
        return false;
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(texels.size() * 3);
    // Five bits widen to eight by repeating their top bits, so 31 becomes 255.
    auto eight = [](unsigned five) { return uint8_t(five << 3 | five >> 2); };
    // Red is bits 10 to 14, green 5 to 9, blue 0 to 4; bit 15 is dropped.
    for (uint16_t t : texels) {
        rgb.push_back(eight((t >> 10) & 31));
        rgb.push_back(eight((t >> 5) & 31));
        rgb.push_back(eight(t & 31));
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 3 * width, nullptr)) {
        error = "cannot write '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    return true;
}

}  // namespace orvex::cubegen
