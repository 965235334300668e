// Enumerations in caller records may hold any bits; reading them as the enum
// type would be undefined for values outside it, so they are checked as the
// integers they are stored as.
#pragma once

#include <cstdint>
#include <cstring>

namespace q3 {

template <typename E>
int64_t RawValue(const E& value) {
    static_assert(sizeof(E) == 4, "engine enumerations are stored in 32 bits");
    int32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

}  // namespace q3
