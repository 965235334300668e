// The pixels a marker shows: its bitmap or pixmap laid on the screen at its
// projected location, as single-pixel points the pass draws unlit.
#pragma once

#include <cstdint>
#include <vector>

#include "render/RenderPass.h"

namespace q3::gl {

// Appends the pixels of a marker that fall inside a width x height area:
// points in GL clip space (w = 1) at the depth of the projected location,
// each with its colour. A bitmap's set bits take color, a pixmap's texels
// their own colour where they are at least half opaque. A location behind
// the eye or outside the depth range shows nothing.
void MarkerPixels(const MarkerImage& image, const TQ3Point3D& location, const TQ3Matrix4x4& objectToClip,
                  int32_t width, int32_t height, const TQ3ColorRGB& color, std::vector<TQ3Point3D>* points,
                  std::vector<TQ3ColorRGB>* colors);

}  // namespace q3::gl
