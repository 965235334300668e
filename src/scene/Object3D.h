// An element that shows engine geometry: an ordered list of engine shapes of
// which the one selected by Shape is drawn. Shapes come from 3DMF data in a
// string or a file, from engine handles, or from pictures.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"
#include "plugin/SimpleVector.h"
#include "scene/LeafBounds.h"

namespace orvex {

struct Object3DData {
    int32_t Shape;                    // index of the shape drawn; -1 when set while there are none
    SimpleVector<TQ3Object> Shapes;   // growth step 0; one engine reference per entry
    ShapeBox Box;                     // the local box of the shape last bounded (LeafBounds)
};

extern NIMBClassDefinition gObject3DDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gObject3DMembers;

// Object3D's Render: submits the current shape. Passes that know it by this
// address know what it draws.
void RenderCurrentShape(NIMBObject self, int32_t view);

// The Object3D record; nullptr for nil.
Object3DData* ObjectRecord(NIMBObject object);

// The shape selected by Shape, or 0 when Shape is not below the count
// (compared unsigned, so -1 counts as beyond the end).
TQ3Object CurrentShape(const Object3DData& object);

// Whether an insertion position is -1 (append) or 0..ShapeCount. When it is
// not, raises OutOfBoundsException and answers false.
bool CheckInsertPosition(const Object3DData& object, int32_t insertPos);

// Stores a shape at insertPos (negative: after the last), taking over the
// caller's engine reference; Shape is not changed. When the list cannot grow
// the reference is disposed and false answered.
bool InsertShape(Object3DData& object, TQ3Object shape, int32_t insertPos);

// Reads every object of 3DMF bytes into a new display group and inserts it
// (also when nothing could be read). Raises OutOfBoundsException for a bad
// position before anything is read. The bytes are not needed afterwards.
void AddShapeFromBuffer(NIMBObject self, const unsigned char* bytes, uint32_t length, int32_t insertPos);

}  // namespace orvex
