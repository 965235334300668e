// Packs a byte stream into the form the module carries: the stream's length
// as a big-endian 32-bit value, then 16-bit big-endian control words, each
// followed by its data words. A control word with the top bit set is a run
// (its low 15 bits say how often the one data word after it repeats);
// otherwise it is a literal of that many data words.
#pragma once

#include <cstdint>
#include <vector>

namespace orvex::cubegen {

// An odd-length stream gets a zero byte to fill its last word; the unpacker
// drops what lies beyond the length.
std::vector<uint8_t> PackModel(const std::vector<uint8_t>& stream);

}  // namespace orvex::cubegen
