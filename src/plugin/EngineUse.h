// Engine use counting: the engine runs exactly while the module has users
// (elements, materials, open views), started by the first and stopped by the
// last, and so do the few engine objects the whole module shares.
#pragma once

#include <cstdint>

#include "Q3Engine.h"

namespace orvex {

// Enter and leave as one engine user. A failed start is reported and still
// counted; a release at count 0 changes nothing.
void AcquireEngine();
void ReleaseEngine();
uint32_t EngineUseCount();

// Module-wide engine objects made on first need by the submission code and
// disposed (then reset to 0) by the last ReleaseEngine, before the engine stops.
extern TQ3ShaderObject NullIlluminationShader;
extern TQ3ViewObject BoundsView;
extern TQ3ViewObject ShapeBoxView;

}  // namespace orvex
