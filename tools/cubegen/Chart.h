// The orientation chart of a cube face: a dark navy field crossed by thin
// light-blue centre lines, a circle in the middle naming the direction in
// which the face lies, and arrows along the centre lines naming the two axis
// directions of the face's plane.
#pragma once

#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "Faces.h"

namespace orvex::cubegen {

constexpr int kTextureSize = 256;

// The chart as the face is seen from the cube's centre.
Canvas DrawChart(const Face& face);

// The texture the model stores: RGB16 words (a top bit of 0, then 5 bits
// each of red, green and blue), rows top-down with row 0 at v = 1, mirrored
// left to right where the face's frame asks for it.
std::vector<uint16_t> TextureOf(const Face& face);

uint16_t ToRGB16(const Color& color);

}  // namespace orvex::cubegen
