// The lights of a pass, read from the view's light group at the pass start:
// ambient lights summed into one colour, directional and point lights as a
// table of two RGBA float texels per light for the shaders to loop over, so
// any number of lights is honoured.
#pragma once

#include <vector>

#include "Q3Engine.h"

namespace q3::gl {

struct PassLights {
    bool present = false;              // the view has a light group
    TQ3ColorRGB ambient{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;                // directional and point lights
    std::vector<float> table;          // rows of kLightsPerRow lights
    uint32_t tableWidth = 0, tableHeight = 0;  // in texels
};

// Reads the lights that are on; a missing group gives present = false.
void CollectLights(TQ3GroupObject lightGroup, PassLights* lights);

}  // namespace q3::gl
