// Reading data stored big-endian (the packed models) on this little-endian machine.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace orvex {

// Exchanges byte i with byte n - 1 - i for every i < n / 2.
inline void ReverseBytes(void* buffer, size_t n) {
    if (buffer == nullptr) return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < n / 2; ++i) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[n - 1 - i];
        bytes[n - 1 - i] = t;
    }
}

// The value whose bytes, stored high byte first, were read into a word.
inline uint32_t FromBigEndian32(uint32_t value) {
    if constexpr (std::endian::native == std::endian::big) return value;
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

inline uint16_t FromBigEndian16(uint16_t value) {
    if constexpr (std::endian::native == std::endian::big) return value;
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

}  // namespace orvex
