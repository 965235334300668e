// The fixed registration order of the module's definitions: Light3D,
// Vector3D, Bounds3D, Quaternion, Material, Element3D, Object3D, Group3D,
// VectorList, UVList, TriangleList, ColorList, Trimesh, then the control
// OrvexSpace. Each class's definition record is a global named
// g<Class>Definition (gOrvexSpaceDefinition for the control) in namespace
// orvex, declared in the class's header and defined next to its functions.
#pragma once

#include "nimb_plugin.h"

namespace orvex {

// The plug-in interface version, also the first word of every definition.
constexpr int32_t kPluginVersion = 8;

// Oldest host version the module registers with.
constexpr double kMinimumHostVersion = 5.9;

// Registers every definition in the fixed order, or nothing when the
// host is older than 5.9 or does not tell its version.
void RegisterPluginDefinitions();

}  // namespace orvex
