// The script-visible wrapper over one engine attribute set: a diffuse colour
// that can be switched on and off, and a picture texture. A material owns a
// fresh set, or shares the set of a mesh or of a shape, whose changes then
// show there at once.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"

namespace orvex {

struct MaterialData {
    TQ3AttributeSet AttributeSet;  // one reference; 0 only when the engine gave none
    int32_t DiffuseColor;          // remembered 0xRRGGBB, white when made
};

extern NIMBClassDefinition gMaterialDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gMaterialMembers;

// The record of a Material; nullptr for nil.
MaterialData* MaterialRecord(NIMBObject material);

// A new Material (one lock for the caller) bound to an existing attribute
// set: its own fresh set is released and it takes over the caller's
// reference to set. Nil, with the reference disposed, when none can be made.
NIMBObject NewMaterialOver(TQ3AttributeSet set);

// A new set holding a copy of every attribute of set (a shader attribute
// names the same shader), one reference for the caller; 0 for 0 or when the
// engine gives no set.
TQ3AttributeSet CopyAttributeSet(TQ3AttributeSet set);

}  // namespace orvex
