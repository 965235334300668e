// A stroke font for the few characters the charts print ("+-xyz"): each
// glyph is a handful of straight strokes drawn with round ends.
#pragma once

#include <string_view>
#include <vector>

namespace orvex::cubegen {

struct Segment {
    float x0, y0, x1, y1;
};

// Stroke width as a share of the x-height.
constexpr float kStrokeWeight = 0.2f;

// The strokes of a text in image coordinates (y down), the x-height being
// size pixels, centred on (cx, cy) both ways. Characters without a glyph
// fail loudly: a chart with a missing letter must not be written.
std::vector<Segment> LayOutText(std::string_view text, float cx, float cy, float size);

}  // namespace orvex::cubegen
