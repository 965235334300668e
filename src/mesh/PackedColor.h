// A host Color is a packed 0xRRGGBB; the engine holds each component as a
// float in 0..1. Packing multiplies each component by 255 and truncates
// toward zero, combining the three without clamping or masking; unpacking
// takes each byte over 255. Every byte value survives the round trip.
#pragma once

#include <cmath>
#include <cstdint>

#include "Q3Engine.h"

namespace orvex {

// A component times 255, truncated. The engine's values are meant to lie in
// 0..1; one that is not a number counts as 0, and one too large for the
// 32-bit result is held at its limit instead of converting out of range.
inline uint32_t PackedComponent(float component) {
    const double scaled = std::trunc(static_cast<double>(component) * 255.0);
    if (std::isnan(scaled)) return 0;
    if (scaled <= static_cast<double>(INT32_MIN)) return static_cast<uint32_t>(INT32_MIN);
    if (scaled >= static_cast<double>(INT32_MAX)) return static_cast<uint32_t>(INT32_MAX);
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

inline int32_t PackColor(const TQ3ColorRGB& color) {
    return static_cast<int32_t>((PackedComponent(color.r) << 16) | (PackedComponent(color.g) << 8) |
                                PackedComponent(color.b));
}

inline TQ3ColorRGB UnpackColor(int32_t packed) {
    const uint32_t c = static_cast<uint32_t>(packed);
    return TQ3ColorRGB{static_cast<float>(((c >> 16) & 255) / 255.0), static_cast<float>(((c >> 8) & 255) / 255.0),
                       static_cast<float>((c & 255) / 255.0)};
}

}  // namespace orvex
