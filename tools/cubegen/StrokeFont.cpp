#include "StrokeFont.h"

#include <stdexcept>
#include <string>

namespace orvex::cubegen {
namespace {

// Glyph coordinates: x from the glyph's left side, y up from the baseline,
// the x-height being 1; the descender of "y" goes below 0.
struct Glyph {
    char character;
    float width;
    std::vector<Segment> strokes;
};

const std::vector<Glyph>& Glyphs() {
    static const std::vector<Glyph> glyphs = {
        {'+', 0.8f, {{0.0f, 0.5f, 0.8f, 0.5f}, {0.4f, 0.1f, 0.4f, 0.9f}}},
        {'-', 0.6f, {{0.0f, 0.5f, 0.6f, 0.5f}}},
        {'x', 0.8f, {{0.0f, 0.0f, 0.8f, 1.0f}, {0.0f, 1.0f, 0.8f, 0.0f}}},
        // The short arm meets the long one where it crosses the baseline.
        {'y', 0.84f, {{0.0f, 1.0f, 0.42f, 0.05f}, {0.84f, 1.0f, 0.2f, -0.45f}}},
        {'z', 0.8f, {{0.0f, 1.0f, 0.8f, 1.0f}, {0.8f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.8f, 0.0f}}},
    };
    return glyphs;
}

const Glyph& GlyphOf(char c) {
    for (const Glyph& glyph : Glyphs())
        if (glyph.character == c) return glyph;
    throw std::invalid_argument(std::string("no glyph for '") + c + "'");
}

// Space between glyphs, beyond the stroke ends.
constexpr float kGap = 0.3f;

}  // namespace

std::vector<Segment> LayOutText(std::string_view text, float cx, float cy, float size) {
    float width = 0;
    for (size_t i = 0; i < text.size(); ++i) width += GlyphOf(text[i]).width + (i > 0 ? kGap : 0.0f);
    std::vector<Segment> out;
    float left = -width / 2;
    for (char c : text) {
        const Glyph& glyph = GlyphOf(c);
        for (const Segment& s : glyph.strokes)
            out.push_back({cx + (left + s.x0) * size, cy + (0.5f - s.y0) * size, cx + (left + s.x1) * size,
                           cy + (0.5f - s.y1) * size});
        left += glyph.width + kGap;
    }
    return out;
}

}  // namespace orvex::cubegen
