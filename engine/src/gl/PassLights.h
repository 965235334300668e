// The lights of a pass, read from the view's light group at the pass start.
// Ambient lights are summed into one colour. A few directional and point
// lights go to the shaders as uniforms (the fast, common case); beyond that
// every light goes into a table of two RGBA float texels per light that the
// shaders loop over, so any number of lights is honoured.
#pragma once

#include <vector>

#include "Q3Engine.h"

namespace q3::gl {

// Directional and point lights each handed over as uniforms up to this count.
constexpr uint32_t kUniformLights = 4;

struct PassLights {
    bool present = false;  // the view has a light group
    TQ3ColorRGB ambient{0.0f, 0.0f, 0.0f};
    struct Directional {
        float toLight[3];  // unit vector toward the light
        float color[3];    // colour times brightness
    };
    struct Point {
        float location[3];
        float color[4];    // colour times brightness, attenuation code
    };
    std::vector<Directional> directional;
    std::vector<Point> points;
    // The table, used when either list is longer than kUniformLights.
    bool useTable = false;
    std::vector<float> table;
    uint32_t tableWidth = 2, tableHeight = 1;  // in texels
    uint32_t Count() const { return uint32_t(directional.size() + points.size()); }
};

// Reads the lights that are on; a missing group gives present = false.
void CollectLights(TQ3GroupObject lightGroup, PassLights* lights);

}  // namespace q3::gl
