// The script-visible bounding volume, a sphere or an axis-aligned box. Both
// representations are kept; the one named by type is primary and the other
// is derived on demand (and cached) when its is-empty flag is set. The two
// parts are the engine's own records, so bounds passes write them in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"

namespace orvex {

enum : int32_t { kBoundsTypeSphere = 1, kBoundsTypeBox = 2 };

struct Bounds3DData {
    int32_t type;  // kBoundsTypeSphere, kBoundsTypeBox, anything else: neither
    TQ3BoundingBox box;
    TQ3BoundingSphere sphere;
};
static_assert(sizeof(TQ3Boolean) == 4, "is-empty flags are 32-bit");
static_assert(sizeof(TQ3BoundingBox) == 28 && sizeof(TQ3BoundingSphere) == 20, "engine bounds records");
static_assert(offsetof(Bounds3DData, type) == 0 && offsetof(Bounds3DData, box) == 4 &&
                  offsetof(Bounds3DData, sphere) == 32 && sizeof(Bounds3DData) == 52,
              "type, box, sphere in this order");

extern NIMBClassDefinition gBounds3DDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gBounds3DMembers;

// The record of a Bounds3D instance; nullptr for nil.
Bounds3DData* Bounds3DRecord(NIMBObject bounds);

inline bool IsMarkedEmpty(TQ3Boolean flag) { return flag != kQ3False; }

// Whether the representation the type names is marked empty: such bounds
// (of nothing) contain, meet and are crossed by nothing. Other types are not.
bool IsEmptyBounds(const Bounds3DData& bounds);

// Derive one representation from the other, in place; the derived one is
// valid unless its source is marked empty.
void BoundsSphereFromBox(Bounds3DData& bounds);
void BoundsBoxFromSphere(Bounds3DData& bounds);

// Where the line p1 -> p2 enters the bounding sphere (derived first when the
// bounds are not a sphere), as the parameter t of p1 + t (p2 - p1). False when
// the line misses, when p1 equals p2 (no line) or when the bounds are empty.
bool LineSphereEntry(Bounds3DData& bounds, const TQ3Point3D& p1, const TQ3Point3D& p2, double* t);

}  // namespace orvex
