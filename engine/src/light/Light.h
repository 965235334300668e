// Light objects: ambient, directional and point lights. The renderers read
// them through LightOf while walking a view's light group.
#pragma once

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3 {

class Light : public Object {
public:
    Light(TQ3ObjectType leaf, const TQ3LightData& data)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeLight, leaf}), data(data) {}

    TQ3LightData data;
    TQ3Boolean castsShadows = kQ3False;
    TQ3Vector3D direction{0.0f, 0.0f, -1.0f};                 // directional lights
    TQ3Point3D location{0.0f, 0.0f, 0.0f};                    // point lights
    TQ3AttenuationType attenuation = kQ3AttenuationTypeNone;  // point lights
};

// The light behind a handle, or null (with the engine error set).
Light* LightOf(TQ3LightObject handle);

}  // namespace q3
