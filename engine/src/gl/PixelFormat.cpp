/*
 * Converts pixel rows between packed 16, 24 and 32 bit layouts and R, G, B, A bytes, choosing the
 * layout anew for each pixel. DecodeRow and EncodeRow mirror each other case by case, so a change
 * to a layout in one needs its twin in the other. Narrow channels widen by repeating bits and
 * shrink by rounding, which brings every 5 or 6 bit value back unchanged after a round trip.
 * Callers provide width times BytesPerPixel bytes on the packed side and step over any row padding
 * themselves.
 */
#include "gl/PixelFormat.h"

namespace q3::gl {

namespace {

// The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 + 7 =
// 255 and 16 gives 128 + 4 = 132, where a plain shift would stop at 248.
uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
// Adding 127 rounds to the nearest step: 132 with a maximum of 31 gives (4092 + 127) / 255 = 16,
// undoing Expand5.
uint32_t Reduce(uint8_t c, uint32_t maxValue) { return (c * maxValue + 127) / 255; }

// Working byte by byte keeps the result independent of the host's byte order and of the pointer's
// alignment.
uint32_t Read16(const uint8_t* p, TQ3Endian order) {
    return order == kQ3EndianBig ? (uint32_t(p[0]) << 8) | p[1] : (uint32_t(p[1]) << 8) | p[0];
}

void Write16(uint8_t* p, uint32_t v, TQ3Endian order) {
    if (order == kQ3EndianBig) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    } else {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
}

}  // namespace

uint32_t BytesPerPixel(TQ3PixelType type) {
    switch (type) {
        case kQ3PixelTypeRGB32:
        case kQ3PixelTypeARGB32: return 4;
        case kQ3PixelTypeRGB16:
        case kQ3PixelTypeARGB16:
        case kQ3PixelTypeRGB16_565: return 2;
        case kQ3PixelTypeRGB24: return 3;
    }
    return 0;
}

uint32_t BitsPerPixel(TQ3PixelType type) { return BytesPerPixel(type) * 8; }

void DecodeRow(const uint8_t* src, TQ3PixelType type, TQ3Endian order, uint32_t width, uint8_t* rgba) {
    const bool big = order == kQ3EndianBig;
    for (uint32_t x = 0; x < width; ++x, rgba += 4) {
        switch (type) {
            case kQ3PixelTypeRGB32:
            case kQ3PixelTypeARGB32: {
                const uint8_t* p = src + 4 * x;
                // Big-endian words are A (or unused), R, G, B in memory; little-endian B, G, R, A.
                const uint8_t a = big ? p[0] : p[3];
                rgba[0] = big ? p[1] : p[2];
                rgba[1] = big ? p[2] : p[1];
                rgba[2] = big ? p[3] : p[0];
                // The fourth byte of an RGB32 pixel may hold anything, so it is not taken as
                // alpha.
                rgba[3] = type == kQ3PixelTypeARGB32 ? a : 255;
                break;
            }
            case kQ3PixelTypeRGB16:
            case kQ3PixelTypeARGB16: {
                const uint32_t v = Read16(src + 2 * x, order);
                // For example, 0xFC00 as ARGB16 has red 31, green and blue 0 and the top bit set,
                // so it becomes 255, 0, 0, 255.
                rgba[0] = Expand5((v >> 10) & 31);
                rgba[1] = Expand5((v >> 5) & 31);
                rgba[2] = Expand5(v & 31);
                rgba[3] = type == kQ3PixelTypeARGB16 ? ((v & 0x8000) ? 255 : 0) : 255;
                break;
            }
            case kQ3PixelTypeRGB16_565: {
                const uint32_t v = Read16(src + 2 * x, order);
                rgba[0] = Expand5((v >> 11) & 31);
                rgba[1] = Expand6((v >> 5) & 63);
                rgba[2] = Expand5(v & 31);
                rgba[3] = 255;
                break;
            }
            case kQ3PixelTypeRGB24: {
                const uint8_t* p = src + 3 * x;
                rgba[0] = big ? p[0] : p[2];
                rgba[1] = p[1];
                rgba[2] = big ? p[2] : p[0];
                rgba[3] = 255;
                break;
            }
            // An unknown type gives opaque black without reading src; EncodeRow writes nothing for
            // one.
            default:
                rgba[0] = rgba[1] = rgba[2] = 0;
                rgba[3] = 255;
                break;
        }
    }
}

void EncodeRow(const uint8_t* rgba, uint32_t width, TQ3PixelType type, TQ3Endian order, uint8_t* dst) {
    const bool big = order == kQ3EndianBig;
    for (uint32_t x = 0; x < width; ++x, rgba += 4) {
        const uint8_t r = rgba[0], g = rgba[1], b = rgba[2];
        switch (type) {
            case kQ3PixelTypeRGB32:
            case kQ3PixelTypeARGB32: {
                uint8_t* p = dst + 4 * x;
                const uint8_t a = type == kQ3PixelTypeARGB32 ? rgba[3] : 255;
                if (big) {
                    p[0] = a, p[1] = r, p[2] = g, p[3] = b;
                } else {
                    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
                }
                break;
            }
            case kQ3PixelTypeRGB16:
            case kQ3PixelTypeARGB16: {
                uint32_t v = (Reduce(r, 31) << 10) | (Reduce(g, 31) << 5) | Reduce(b, 31);
                // One bit is all the alpha there is: 127 is stored as clear and 128 as set, and
                // they decode as 0 and 255.
                if (type == kQ3PixelTypeARGB16 && rgba[3] >= 128) v |= 0x8000;
                Write16(dst + 2 * x, v, order);
                break;
            }
            case kQ3PixelTypeRGB16_565:
                Write16(dst + 2 * x, (Reduce(r, 31) << 11) | (Reduce(g, 63) << 5) | Reduce(b, 31), order);
                break;
            case kQ3PixelTypeRGB24: {
                uint8_t* p = dst + 3 * x;
                p[0] = big ? r : b;
                p[1] = g;
                p[2] = big ? b : r;
                break;
            }
        }
    }
}

}  // namespace q3::gl
