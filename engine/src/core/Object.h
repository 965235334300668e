// The engine's object table: every engine object is a C++ object owned by
// the table and named by a 32-bit handle, (generation << 20) | (slot + 1).
// Entry points look handles up through here, so a stale, forged or zero
// handle fails with an engine error and never reaches freed memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "Q3Engine.h"

namespace q3 {

class Object {
public:
    // types: the type codes from the root down to the leaf, e.g.
    // {kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeGeometry, kQ3GeometryTypeBox}.
    explicit Object(std::initializer_list<TQ3ObjectType> types)
        : typeCount_(static_cast<uint8_t>(std::min(types.size(), kMaxTypeDepth))) {
        std::copy_n(types.begin(), typeCount_, types_.begin());
    }
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    TQ3ObjectType LeafType() const { return typeCount_ == 0 ? kQ3ObjectTypeInvalid : types_[typeCount_ - 1]; }
    bool IsType(TQ3ObjectType type) const {
        for (uint8_t i = 0; i < typeCount_; ++i)
            if (types_[i] == type) return true;
        return false;
    }
    std::span<const TQ3ObjectType> Types() const { return {types_.data(), typeCount_}; }

    // Called when the object is submitted into a running pass (geometry,
    // groups, styles, transforms, shaders, attribute sets). Default: fails.
    virtual TQ3Status Submit(TQ3ViewObject view);

    TQ3Object handle = 0;      // set by the table
    uint32_t references = 1;   // counted references
    // When the object's data last changed (MarkEdited); 0 for never.
    uint64_t editStamp = 0;

private:
    // Held in the object itself: type checks come on every call and every
    // submitted member, and should not cost a trip to memory of their own.
    static constexpr size_t kMaxTypeDepth = 6;
    std::array<TQ3ObjectType, kMaxTypeDepth> types_{};
    uint8_t typeCount_ = 0;
};

// Sets the engine error that Q3Error_Get reports.
void PostError(TQ3Error error);

// Adds an object (one reference, the caller's) and answers its handle; 0 with
// kQ3ErrorOutOfMemory when the table is full, kQ3ErrorNotInitialized when the
// engine is not running.
TQ3Object Register(std::unique_ptr<Object> object);

// The live object for a handle, or null with kQ3ErrorInvalidObject posted.
Object* Find(TQ3Object handle);

// The live object for a handle, or null, posting nothing (for validity tests
// and for optional handles such as a vertex's attribute set).
Object* Peek(TQ3Object handle);

// The live object when it is of the given type (any level of its chain), or
// null with kQ3ErrorInvalidObject / kQ3ErrorInvalidObjectType posted.
template <typename T>
T* Get(TQ3Object handle, TQ3ObjectType type) {
    Object* object = Find(handle);
    if (!object) return nullptr;
    if (!object->IsType(type)) {
        PostError(kQ3ErrorInvalidObjectType);
        return nullptr;
    }
    return static_cast<T*>(object);
}

// A new reference to a live object (the same handle), 0 when invalid.
TQ3Object AddReference(TQ3Object handle);
// Drops one reference; the object is destroyed when none are left.
TQ3Status Release(TQ3Object handle);

// Releases a handle the holder owns and clears it (0 is ignored, no error).
inline void ReleaseAndClear(TQ3Object& handle) {
    if (handle) Release(handle);
    handle = 0;
}

bool EngineRunning();

// Records a change to the object's data: its stamp becomes the newest, so
// every cache built from it (or from a scene holding it) is seen stale.
void MarkEdited(Object& object);
// The newest stamp handed out; a cache built at this stamp is current until
// the next edit anywhere.
uint64_t LatestEdit();

}  // namespace q3
