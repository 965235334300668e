// Attribute sets: at most one value per built-in attribute type (1..11).
// The surface-shader attribute (11) holds its own shader reference.
#pragma once

#include <array>
#include <cstring>

#include "Q3Engine.h"
#include "core/Object.h"
#include "render/RenderPass.h"

namespace q3 {

class AttributeSet : public Object {
public:
    AttributeSet() : Object({kQ3ObjectTypeShared, kQ3SharedTypeSet, kQ3SetTypeAttribute}) {}
    ~AttributeSet() override { Empty(); }

    static constexpr int kMaxValueSize = 24;  // TQ3Tangent2D, the largest

    bool Contains(TQ3AttributeType type) const { return Valid(type) && present_[type]; }
    // Copies the value in (for type 11, data points at a surface shader handle).
    TQ3Status Add(TQ3AttributeType type, const void* data);
    // Copies the value out; type 11 hands out a new shader reference.
    TQ3Status Get(TQ3AttributeType type, void* data) const;
    void Clear(TQ3AttributeType type);
    void Empty();
    TQ3AttributeType NextType(TQ3AttributeType after) const;
    TQ3Status Submit(TQ3ViewObject view) override;

    // Reads a value without copying references (type 11 gives the borrowed handle).
    template <typename T>
    bool Read(TQ3AttributeType type, T* value) const {
        if (!Contains(type) || sizeof(T) != Size(type)) return false;
        std::memcpy(value, values_[type].data(), sizeof(T));
        return true;
    }

    static bool Valid(TQ3AttributeType type) { return type > 0 && type < kQ3AttributeTypeNumTypes; }
    static TQ3Uns32 Size(TQ3AttributeType type);

    // Engine-wide change counter: each change of any set takes the next
    // value, so a geometry built at stamp S is stale once one of its sets
    // has a stamp above S.
    static uint64_t CurrentStamp() { return counter_; }
    uint64_t Stamp() const { return stamp_; }

private:
    void Touch() { stamp_ = ++counter_; }
    static inline uint64_t counter_ = 0;
    uint64_t stamp_ = ++counter_;

    std::array<bool, kQ3AttributeTypeNumTypes> present_{};
    std::array<std::array<unsigned char, kMaxValueSize>, kQ3AttributeTypeNumTypes> values_{};
};

// Folds a set's attributes into a draw state: diffuse colour, transparency
// (alpha = mean of the transparency colour, white is opaque) and surface
// shader (a borrowed handle). A bad handle folds nothing. Answers whether
// the handle was a set.
bool FoldAttributes(TQ3AttributeSet set, DrawState& state);

// Reads one value from a set handle (0 or a bad handle: false, no error).
template <typename T>
bool ReadAttribute(TQ3AttributeSet set, TQ3AttributeType type, T* value) {
    if (!set) return false;
    Object* object = Peek(set);
    if (!object || !object->IsType(kQ3SetTypeAttribute)) return false;
    return static_cast<AttributeSet*>(object)->Read(type, value);
}

// The stamp of a set handle (0 for 0 or a bad handle).
inline uint64_t SetStamp(TQ3AttributeSet set) {
    Object* object = set ? Peek(set) : nullptr;
    if (!object || !object->IsType(kQ3SetTypeAttribute)) return 0;
    return static_cast<AttributeSet*>(object)->Stamp();
}

}  // namespace q3
