// Unaligned loads in either byte order (objects in binary 3DMF need not be
// aligned).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace q3::io {

static_assert(std::endian::native == std::endian::little, "the loaders assume a little-endian host");

template <bool Big>
inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return Big ? __builtin_bswap16(v) : v;
}

template <bool Big>
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return Big ? __builtin_bswap32(v) : v;
}

template <bool Big>
inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return Big ? __builtin_bswap64(v) : v;
}

inline uint32_t LoadBig32(const uint8_t* p) { return Load32<true>(p); }

}  // namespace q3::io
