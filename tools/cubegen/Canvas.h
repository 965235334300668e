// A picture in floating-point RGB that shapes are painted onto with
// antialiased edges: each pixel takes the share of its samples a shape covers.
#pragma once

#include <functional>
#include <vector>

namespace orvex::cubegen {

struct Color {
    float r, g, b;  // 0..1
};

class Canvas {
public:
    Canvas(int width, int height, Color fill);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Color At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }

    // Paints color wherever inside(x, y) holds, for pixels meeting the box
    // [left, right) x [top, bottom); pixel (i, j) spans [i, i + 1) x [j, j + 1).
    void Paint(float left, float top, float right, float bottom, const std::function<bool(float, float)>& inside,
               Color color);

private:
    int width_, height_;
    std::vector<Color> pixels_;
};

}  // namespace orvex::cubegen
