// The engine allocator: malloc underneath, with a size ceiling so that a
// size computed from untrusted counts fails cleanly instead of wrapping.
#include "core/Memory.h"

#include <cstdlib>
#include <cstring>

#include "core/Object.h"

namespace q3 {

void* AllocateArray(size_t count, size_t elementSize, bool clear) {
    if (elementSize != 0 && count > kMaxAllocation / elementSize) {
        PostError(kQ3ErrorOutOfMemory);
        return nullptr;
    }
    size_t bytes = count * elementSize;
    // A zero-sized request still answers a block the caller may free.
    void* block = clear ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!block) PostError(kQ3ErrorOutOfMemory);
    return block;
}

}  // namespace q3

extern "C" {

Q3_EXTERN void* Q3Memory_Allocate(TQ3Uns32 size) { return q3::AllocateArray(size, 1, false); }

Q3_EXTERN void* Q3Memory_AllocateClear(TQ3Uns32 size) { return q3::AllocateArray(size, 1, true); }

Q3_EXTERN void Q3Memory_Free_(void** pointer) {
    if (!pointer) return;
    std::free(*pointer);
    *pointer = nullptr;
}

Q3_EXTERN TQ3Status Q3Memory_Reallocate_(void** pointer, TQ3Uns32 newSize) {
    if (!pointer) {
        q3::PostError(kQ3ErrorNULLParameter);
        return kQ3Failure;
    }
    if (newSize == 0) {
        std::free(*pointer);
        *pointer = nullptr;
        return kQ3Success;
    }
    if (newSize > q3::kMaxAllocation) {
        q3::PostError(kQ3ErrorOutOfMemory);
        return kQ3Failure;
    }
    void* block = std::realloc(*pointer, newSize);
    if (!block) {
        q3::PostError(kQ3ErrorOutOfMemory);
        return kQ3Failure;
    }
    *pointer = block;
    return kQ3Success;
}

}  // extern "C"
