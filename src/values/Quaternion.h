// The script-visible rotation value. Its record is the engine's quaternion
// record itself, so it goes to the engine's quaternion calls in place.
#pragma once

#include <cmath>
#include <cstddef>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"

namespace orvex {

using QuaternionData = TQ3Quaternion;
static_assert(offsetof(QuaternionData, w) == 0 && offsetof(QuaternionData, x) == 4 &&
                  offsetof(QuaternionData, y) == 8 && offsetof(QuaternionData, z) == 12 &&
                  sizeof(QuaternionData) == 16,
              "the property rows address the components by these offsets");

extern NIMBClassDefinition gQuaternionDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gQuaternionMembers;

// The record of a Quaternion instance; nullptr for nil.
QuaternionData* QuaternionRecord(NIMBObject quaternion);

// Whether the value can stand for a rotation: a finite length above zero.
// The engine turns by the unit quaternion of any such value; a zero (or
// not-a-number) value turns nothing and would wipe out what it multiplies.
inline bool IsRotation(const TQ3Quaternion& q) {
    const double squared = double{q.w} * q.w + double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z;
    return squared > 0 && std::isfinite(squared);
}

// A fresh Quaternion carrying one lock for the caller; it has passed the
// class constructor, so it is the identity. Nil when the host makes none.
NIMBObject NewQuaternion();
// The same, set to the given value; nil when none is made.
NIMBObject NewQuaternion(const TQ3Quaternion& value);

}  // namespace orvex
