// What the module knows of the geometry an element draws: the box of its
// world-space geometry, from a local box cached per shape (dropped when the
// shape or anything inside it is edited) placed by the element's current
// placement. Render and pick passes skip elements by it.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "values/WorldBox.h"

namespace orvex {

// An Object3D's cached box of one shape, in the shape's own space.
struct ShapeBox {
    TQ3Object shape;       // the shape bounded; 0: nothing cached
    uint32_t stamp;        // the newest edit index inside it when bounded
    uint32_t checkedAt;    // the engine's latest edit index when the stamp was last checked
    uint8_t empty;         // the shape draws no point
    TQ3BoundingBox box;
};

// A leaf as the walk of a pass reached it: its placement, read then, and the
// handler that draws it.
struct Leaf {
    NIMBObject element;
    TQ3Vector3D translation;
    TQ3Quaternion orientation;
    TQ3Vector3D scale;
    bool nullShader;
    bool backFaces;
    void* handler;  // the Render handler, or nullptr
};

enum class LeafGeometry {
    kUnknown,  // drawn by a script's handler: anything, anywhere
    kNothing,  // draws no point
    kBox,      // all it draws lies in the box
};

// The world box of what the leaf draws.
LeafGeometry LeafWorldBox(const Leaf& leaf, WorldBox* box);

}  // namespace orvex
