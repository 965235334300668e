// Allocation helpers for engine-owned arrays (freed with Q3Memory_Free_).
#pragma once

#include <cstddef>

#include "Q3Core.h"

namespace q3 {

// The largest single block the engine hands out (1 GiB).
constexpr size_t kMaxAllocation = size_t(1) << 30;

// count * elementSize bytes from the engine allocator, or null with
// kQ3ErrorOutOfMemory when the product overflows or exceeds the ceiling.
void* AllocateArray(size_t count, size_t elementSize, bool clear);

template <typename T>
T* AllocateArrayOf(size_t count) {
    return static_cast<T*>(AllocateArray(count, sizeof(T), true));
}

}  // namespace q3
