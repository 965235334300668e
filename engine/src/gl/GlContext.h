// The process's one OpenGL context: headless EGL (surfaceless platform),
// desktop OpenGL in the compatibility profile, made at the first rendering
// pass and released at process exit (or earlier through ReleaseGlContext).
// Rendering happens into framebuffer objects, never into a window system.
#pragma once

#include <cstdint>
#include <memory>

#include <vector>

#include "gl/Framebuffer.h"
#include "gl/GlApi.h"

namespace q3::gl {

class ProgramCache;
class TextureCache;

struct GlContext {
    GlApi api;
    std::unique_ptr<ProgramCache> programs;
    std::unique_ptr<TextureCache> textures;
    uint64_t passSerial = 0;   // raised at every pass start
    uint64_t epoch = 0;        // which context this is (one per creation)
    std::vector<Framebuffer> spareFramebuffers;
};

// The current context, made on first use; null when there is no graphics
// device (then every later call answers null at once, without retrying).
GlContext* CurrentGlContext();

// The current context if one is alive and of the given epoch, without making one.
GlContext* LiveGlContext(uint64_t epoch);

// Makes the process behave as if it had no graphics device (tests of the
// fallback: rendering fails, bounding and picking go on). Off by default.
void SimulateNoGraphicsDevice(bool simulate);

// Frees every GL object and the context itself; the next pass makes a new one.
void ReleaseGlContext();

}  // namespace q3::gl
