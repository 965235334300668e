// The base of everything that stands in a scene. Placement lives in three
// shared value objects (a Vector3D position, a Quaternion orientation, a
// Vector3D scale) that scripts may hold and change; whatever object is stored
// there is the element's placement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"
#include "values/Quaternion.h"
#include "values/Vector3D.h"

namespace orvex {

struct Element3DData {
    NIMBObject Position;     // Vector3D, one lock
    NIMBObject Orientation;  // Quaternion, one lock
    NIMBObject Bounds;       // Bounds3D or nil, one lock; only scripts store one
    NIMBObject ScaleVector;  // Vector3D, one lock
    uint8_t Visible;         // Booleans are 8-bit for the host's standard accessors
    uint8_t NullShader;
    uint8_t RenderBackFaces;
    uint8_t IsGroup;         // set by Group3D; not visible to scripts
};
static_assert(offsetof(Element3DData, Orientation) == offsetof(Element3DData, Position) + sizeof(NIMBObject) &&
                  offsetof(Element3DData, Visible) == 4 * sizeof(NIMBObject) &&
                  offsetof(Element3DData, IsGroup) == offsetof(Element3DData, Visible) + 3,
              "references, then four 8-bit flags, in this order");

extern NIMBClassDefinition gElement3DDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gElement3DMembers;

// The Element3D record of any element (also of Object3D, Group3D, Trimesh and
// script classes); nullptr for nil.
Element3DData* ElementRecord(NIMBObject element);

// How the Render event's handler is called: the element, then the engine
// view it submits into.
using RenderHandler = void (*)(NIMBObject element, int32_t view);

// The host word of the Render event, handed back to GetEventInstance.
intptr_t RenderEventWord();

// The element's placement values. A script may store nil through the standard
// accessors; such a slot reads as the neutral value (origin, no turn, unit
// scale) and gets a fresh object holding it here, so that motion applied from
// now on is kept. Only when the host makes no object does the answer refer to
// a scratch copy of the neutral value.
Vector3DData& ElementPosition(Element3DData& element);
QuaternionData& ElementOrientation(Element3DData& element);
Vector3DData& ElementScale(Element3DData& element);

// Placement operations, in place and in single precision.
void TranslateBy(Element3DData& element, const TQ3Vector3D& delta);
void MoveTo(Element3DData& element, const TQ3Point3D& point);
void RotatePoint(Element3DData& element, TQ3Point3D& point);
void RotateVector(Element3DData& element, TQ3Vector3D& vector);
// Turns about a world-space axis: the current orientation followed by the turn.
void RotateAboutAxis(Element3DData& element, const TQ3Vector3D& axis, double radians);
// Scale, then turn, then move: the order submission applies the transform.
void ObjectToWorld(Element3DData& element, TQ3Point3D& point);
void WorldToObject(Element3DData& element, TQ3Point3D& point);

}  // namespace orvex
