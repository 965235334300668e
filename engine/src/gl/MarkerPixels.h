// The pixels a marker shows: its bitmap or pixmap laid on the screen at its
// projected location, as single-pixel points the pass draws unlit.
#pragma once

#include <cstdint>
#include <vector>

#include "render/RenderPass.h"

namespace q3::gl {

// Where markers land: a width x height picture, of which the pass draws
// the tile at (left, top) of tileWidth x tileHeight pixels (rows from the top).
struct MarkerWindow {
    int32_t width = 0, height = 0;
    int32_t left = 0, top = 0, tileWidth = 0, tileHeight = 0;
};

// Appends the pixels of a marker that fall inside the window's tile: points
// in the tile's GL clip space (w = 1) at the depth of the projected location,
// each with its colour. objectToClip maps to the whole picture's clip space,
// so a marker keeps its pixels wherever the tiles split the picture. A bitmap's set bits take color, a pixmap's texels
// their own colour where they are at least half opaque. A location behind
// the eye or outside the depth range shows nothing.
void MarkerPixels(const MarkerImage& image, const TQ3Point3D& location, const TQ3Matrix4x4& objectToClip,
                  const MarkerWindow& window, const TQ3ColorRGB& color, std::vector<TQ3Point3D>* points,
                  std::vector<TQ3ColorRGB>* colors);

}  // namespace q3::gl
