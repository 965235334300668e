// The reference cube as a big-endian binary 3DMF stream: the header (version
// 1.6, normal file, no table of contents), then one top-level container per
// face holding its triangle mesh, a triangle array of normals, a vertex array
// of shading UVs and an attribute set with a texture shader over a 256 x 256
// RGB16 pixmap.
#pragma once

#include <cstdint>
#include <vector>

namespace orvex::cubegen {

// What the layout adds up to: 24 header bytes and six containers of
// 8 + 131366 bytes each.
constexpr uint32_t kCubeStreamLength = 788268;

// Fails (std::logic_error) when the layout does not come to kCubeStreamLength.
std::vector<uint8_t> BuildCubeStream();

}  // namespace orvex::cubegen
