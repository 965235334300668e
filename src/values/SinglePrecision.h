// The geometry values hold single-precision components and show them to
// scripts as Double: each stored value is rounded to float32 once, here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

inline float Round(double value) { return static_cast<float>(value); }

// The float component at a byte offset of a record made only of floats (the
// accessor row's parameter), or null for an offset that names no component.
template <typename Record>
float* FloatComponent(Record* record, int32_t offset) {
    static_assert(sizeof(Record) % sizeof(float) == 0, "a record of floats");
    if (record == nullptr || offset < 0 || offset % int32_t(sizeof(float)) != 0 ||
        size_t(offset) >= sizeof(Record)) {
        return nullptr;
    }
    return reinterpret_cast<float*>(reinterpret_cast<char*>(record) + offset);
}

// Property accessors of one component, for a class whose record RecordOf finds.
template <typename Record, Record* (*RecordOf)(NIMBObject)>
double GetFloatComponent(NIMBObject self, int32_t offset) {
    float* c = FloatComponent(RecordOf(self), offset);
    return c != nullptr ? *c : 0.0;
}

template <typename Record, Record* (*RecordOf)(NIMBObject)>
void SetFloatComponent(NIMBObject self, int32_t offset, double value) {
    if (float* c = FloatComponent(RecordOf(self), offset)) *c = Round(value);
}

}  // namespace orvex
