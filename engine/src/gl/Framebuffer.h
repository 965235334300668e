// An offscreen framebuffer: an RGBA colour texture and a depth buffer the
// size of a pass's render area.
#pragma once

#include <cstdint>

#include "gl/GlApi.h"

namespace q3::gl {

struct Framebuffer {
    GLuint framebuffer = 0, color = 0, depth = 0;
    int32_t width = 0, height = 0;

    // False (and nothing held) when the driver refuses the size.
    bool Create(const GlApi& api, int32_t width, int32_t height);
    void Destroy(const GlApi& api);
};

}  // namespace q3::gl
