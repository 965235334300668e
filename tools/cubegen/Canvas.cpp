/*
 * Stores a picture row by row in one vector and blends shapes into it, testing a grid of sample
 * points in each pixel, so that later shapes cover earlier ones.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace orvex::cubegen {
namespace {

// Samples per pixel side.
constexpr int kSamples = 4;

}  // namespace

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

void Canvas::Paint(float left, float top, float right, float bottom, const std::function<bool(float, float)>& inside,
                   Color color) {
    // The box grows outward to whole pixels and is clipped to the canvas; a box wholly outside
    // leaves an empty range.
    int x0 = std::max(0, int(std::floor(left))), x1 = std::min(width_, int(std::ceil(right)));
    int y0 = std::max(0, int(std::floor(top))), y1 = std::min(height_, int(std::ceil(bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i)
                    if (inside(x + (i + 0.5f) / kSamples, y + (j + 0.5f) / kSamples)) ++hits;
            if (hits == 0) continue;
            // With 4 of 16 samples inside, a is 0.25 and the pixel moves a quarter of the way to
            // the new colour.
            float a = float(hits) / (kSamples * kSamples);
            Color& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
            p = {p.r + (color.r - p.r) * a, p.g + (color.g - p.g) * a, p.b + (color.b - p.b) * a};
        }
    }
}

}  // namespace orvex::cubegen
