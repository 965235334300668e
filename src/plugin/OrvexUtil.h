// Diagnostics and engine use counting. A failed engine call or a broken
// assumption becomes one line on the debugger output and execution goes on;
// the engine runs exactly while the module has users (elements, materials,
// open views), started by the first and stopped by the last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Q3Engine.h"

namespace orvex {

// Size of the buffer a diagnostic line is formatted into; longer lines are cut.
constexpr size_t kDiagnosticBufferSize = 1024;

// Status 1 (success) says nothing; any other status writes
// "Quesa Error: <latest engine error> in <unit>:<line>".
void CheckEngineStatus(TQ3Status status, const char* unit, int line);

// Writes "ORVEX Assertion Failure in <unit>:<line>".
void ReportAssertion(const char* unit, int line);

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
