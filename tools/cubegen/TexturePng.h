// Texture pictures as PNG files, to look at the charts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex::cubegen {

// texels are RGB16 words, rows top-down. False with the reason in error.
bool WriteTexturePng(const std::vector<uint16_t>& texels, int width, int height, const std::string& path,
                     std::string& error);

}  // namespace orvex::cubegen
