// Engine start and stop, shared by the table and the entry points.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/Object.h"

namespace q3 {

// True while Q3Exit is disposing the remaining objects.
bool Stopping();

uint32_t LiveCount();

// Destroys every live object and answers how many there were.
uint32_t DisposeAll();

// Checks that a pointer argument is present; posts kQ3ErrorNULLParameter when not.
inline bool NotNull(const void* pointer) {
    if (pointer) return true;
    PostError(kQ3ErrorNULLParameter);
    return false;
}

// The stored value of an enumeration in a caller's record or argument, read as
// its bits: a garbage value must be refused, not be undefined behaviour.
template <typename E>
int32_t RawEnum(const E& field) {
    static_assert(sizeof(E) == sizeof(int32_t));
    int32_t value;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// Creation calls check this before copying a record: false with
// kQ3ErrorNotInitialized while the engine is stopped.
inline bool RequireRunning() {
    if (EngineRunning()) return true;
    PostError(kQ3ErrorNotInitialized);
    return false;
}

}  // namespace q3
