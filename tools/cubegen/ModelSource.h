// The module source that carries a packed model: src/control/generated/DebugCubeModel.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex::cubegen {

std::string ModelSource(const std::vector<uint8_t>& packed, uint32_t unpackedLength);

}  // namespace orvex::cubegen
