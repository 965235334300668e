// Script colours (packed 0xRRGGBB) and engine colours (three floats in 0..1).
// Materials and mesh colour lists convert the same way, here.
#pragma once

#include <cmath>
#include <cstdint>

#include "Q3Engine.h"

namespace orvex {

// component x 255, truncated toward zero. Components far outside 0..1 (a
// file may hold any float) saturate at the 32-bit range instead of being
// converted out of range; NaN gives 0.
inline int32_t TruncatedComponent(float component) {
    const double scaled = static_cast<double>(component) * 255.0;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// (R << 16) OR (G << 8) OR B of the truncated components, neither clamped
// nor masked, so an engine colour within 0..1 packs exactly.
inline int32_t PackColor(const TQ3ColorRGB& color) {
    const uint32_t r = static_cast<uint32_t>(TruncatedComponent(color.r));
    const uint32_t g = static_cast<uint32_t>(TruncatedComponent(color.g));
    const uint32_t b = static_cast<uint32_t>(TruncatedComponent(color.b));
    return static_cast<int32_t>((r << 16) | (g << 8) | b);
}

// Each of the low three bytes / 255, rounded to single precision once.
inline TQ3ColorRGB UnpackColor(int32_t packed) {
    const uint32_t c = static_cast<uint32_t>(packed);
    return TQ3ColorRGB{static_cast<float>(((c >> 16) & 0xFFu) / 255.0),
                       static_cast<float>(((c >> 8) & 0xFFu) / 255.0), static_cast<float>((c & 0xFFu) / 255.0)};
}

}  // namespace orvex
