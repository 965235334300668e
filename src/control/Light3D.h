// A script's light: a settings record until a view applies it, then the
// owner of an engine point or directional light kept in step with them.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"
#include "values/Vector3D.h"

namespace orvex {

struct Light3DData {
    int32_t Brightness;     // percent, not clamped
    int32_t LightColor;     // 0xRRGGBB
    NIMBObject Position;    // Vector3D or nil, one lock: a point light
    NIMBObject Direction;   // Vector3D or nil, one lock: a directional light
    int32_t Attenuation;    // 0 none, 1 inverse distance, 2 inverse distance squared
    TQ3LightObject EngineLight;
    // What the engine light has, set when it is made and at each change sent.
    TQ3Point3D AppliedPosition;
    TQ3Vector3D AppliedDirection;  // unnormalised, as last sent
    int32_t ChangeCounter;
    int32_t AppliedCounter;
    uint8_t KindChanged;
};

extern NIMBClassDefinition gLight3DDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gLight3DMembers;

// The record of a Light3D; nullptr for nil.
Light3DData* Light3DRecord(NIMBObject light);

// The light's engine light, or 0. A light outlives the engine runs of the
// views that lit with it: a handle the engine no longer knows (it stopped and
// started again since) is forgotten first, never disposed, grouped or edited.
TQ3LightObject LiveEngineLight(Light3DData& light);

// Brings the light's engine light (light.EngineLight) into line with its
// settings, making a new one when its kind changed or it has none.
void ApplyLight(Light3DData& light);

// The engine's light record for a brightness percentage and a packed colour,
// for these lights and the view's own ambient and flood lights alike: on only
// above 0, brightness percent / 100, the colour as the view converts it.
TQ3LightData EngineLightData(int32_t brightness, int32_t color);

// Whether a held vector's coordinates differ from those last sent to the
// engine; lights send a vector again only then.
inline bool DiffersFromSent(const Vector3DData& now, float x, float y, float z) {
    return now.x != x || now.y != y || now.z != z;
}

}  // namespace orvex
