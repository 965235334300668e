/*
 * Turns one marker into coloured points, one for each pixel of its bitmap or pixmap that shows.
 * The location is projected to a pixel of the whole picture and shifted by the image's offset and
 * the tile's corner; the rows and columns that overlap the tile are then read through an
 * ImageReader. Results are appended to the caller's vectors, so many markers can share one draw.
 */
#include "gl/MarkerPixels.h"

#include <algorithm>
#include <cmath>

#include "gl/TextureCache.h"

namespace q3::gl {
namespace {

// The image's pixel at column x, row y (row 0 at the top): whether it shows,
// and its colour.
class ImageReader {
public:
    // Keeps a reference to the image, which must outlive the reader. A pixmap wins when bits are
    // set too.
    ImageReader(const MarkerImage& image, const TQ3ColorRGB& color) : image_(image), color_(color) {
        if (!image.pixmap) {
            width_ = image.width;
            height_ = image.height;
            return;
        }
        std::vector<TextureLevel> levels;
        uint64_t signature = 0;
        // After a failed decode the size stays 0 x 0, so the loops over the image visit nothing.
        if (!DecodeTexture(image.pixmap, &levels, &signature) || levels.empty()) return;
        pixmap_ = std::move(levels.front());
        width_ = pixmap_.width;
        height_ = pixmap_.height;
    }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    bool At(uint32_t x, uint32_t y, TQ3ColorRGB* out) const {
        if (image_.pixmap) {
            const uint8_t* texel = &pixmap_.rgba[(size_t(y) * pixmap_.width + x) * 4];
            if (texel[3] < 128) return false;
            *out = {texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f};
            return true;
        }
        const uint8_t byte = image_.bits[size_t(y) * image_.rowBytes + x / 8];
        // Column 10 lies in byte 1: at bit 2 in little-endian order, at bit 5 otherwise.
        const int bit = image_.bitOrder == kQ3EndianLittle ? int(x % 8) : 7 - int(x % 8);
        if (!((byte >> bit) & 1)) return false;
        *out = color_;
        return true;
    }

private:
    const MarkerImage& image_;
    TQ3ColorRGB color_;
    TextureLevel pixmap_;
    uint32_t width_ = 0, height_ = 0;
};

}  // namespace

void MarkerPixels(const MarkerImage& image, const TQ3Point3D& location, const TQ3Matrix4x4& objectToClip,
                  const MarkerWindow& window, const TQ3ColorRGB& color, std::vector<TQ3Point3D>* points,
                  std::vector<TQ3ColorRGB>* colors) {
    const int32_t width = window.width, height = window.height;
    if (width <= 0 || height <= 0 || window.tileWidth <= 0 || window.tileHeight <= 0 || (!image.pixmap && !image.bits))
        return;
    const auto& m = objectToClip.value;
    double clip[4];
    for (int j = 0; j < 4; ++j)
        clip[j] = double(location.x) * m[0][j] + double(location.y) * m[1][j] + double(location.z) * m[2][j] + m[3][j];
    // The negated test also turns away a NaN, before w is used as a divisor.
    if (!(clip[3] > 0.0)) return;
    const double x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
    // Far off the screen (or not a number) the corner cannot reach the area.
    const double reach = 1e6;
    // The bound also keeps the pixel numbers within int64_t: 1e6 times half of a 2^31 wide picture
    // is about 1e15.
    if (!(z >= -1.0 && z <= 1.0) || !(std::fabs(x) < reach) || !(std::fabs(y) < reach)) return;
    // The anchor pixel, counted from the picture's upper-left corner, then
    // from the tile's.
    const int64_t left = int64_t(std::floor((x + 1.0) * 0.5 * width)) + image.xOffset - window.left;
    const int64_t top = int64_t(std::floor((1.0 - y) * 0.5 * height)) + image.yOffset - window.top;
    const int32_t tileWidth = window.tileWidth, tileHeight = window.tileHeight;
    const ImageReader reader(image, color);
    // Only the part inside the tile is visited, however large the image.
    const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(reader.Width(), tileWidth - left);
    // With top = -3 and 8 rows in a 100 pixel tile, rows 3 to 7 are visited; with top = 120, r1 is
    // negative and none are.
    const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(reader.Height(), tileHeight - top);
    for (int64_t r = r0; r < r1; ++r) {
        const float py = float(1.0 - (double(top + r) + 0.5) * 2.0 / tileHeight);
        for (int64_t c = c0; c < c1; ++c) {
            TQ3ColorRGB shown;
            if (!reader.At(uint32_t(c), uint32_t(r), &shown)) continue;
            // Half a pixel is added to hit the pixel's centre: pixel 50 of a 100 wide tile gives
            // 50.5 * 2 / 100 - 1 = 0.01.
            const float px = float((double(left + c) + 0.5) * 2.0 / tileWidth - 1.0);
            points->push_back({px, py, float(z)});
            colors->push_back(shown);
        }
    }
}

}  // namespace q3::gl
