/*
 * Reports failures to the debugger output and counts the engine's users. The first AcquireEngine
 * starts the engine if it isn't running, and the ReleaseEngine that brings the count to 0 disposes
 * the shared objects and stops it, so the calls must pair up.
 */
#include "plugin/OrvexUtil.h"

#include <cstdio>
#include <initializer_list>

#include "OsWindows.h"

namespace orvex {

TQ3ShaderObject NullIlluminationShader = 0;
TQ3ViewObject BoundsView = 0;
TQ3ViewObject ShapeBoxView = 0;

namespace {

uint32_t gEngineUseCount = 0;

const char* UnitName(const char* unit) { return unit != nullptr ? unit : "?"; }

}  // namespace

void CheckEngineStatus(TQ3Status status, const char* unit, int line) {
    if (status == kQ3Success) return;
    char text[kDiagnosticBufferSize];
    std::snprintf(text, sizeof text, "Quesa Error: %d in %s:%d\n", static_cast<int>(Q3Error_Get(nullptr)),
                  UnitName(unit), line);
    OutputDebugStringA(text);
}

void ReportAssertion(const char* unit, int line) {
    char text[kDiagnosticBufferSize];
    std::snprintf(text, sizeof text, "ORVEX Assertion Failure in %s:%d\n", UnitName(unit), line);
    OutputDebugStringA(text);
}

void AcquireEngine() {
    if (gEngineUseCount == 0 && Q3IsInitialized() == kQ3False) CheckEngineStatus(Q3Initialize(), "OrvexUtil", 130);
    ++gEngineUseCount;
}

void ReleaseEngine() {
    // Without this the unsigned count would wrap from 0 to 4294967295.
    if (gEngineUseCount == 0) return;
    // After two acquires, the first release leaves 1 and returns here; the second goes on to the
    // teardown.
    if (--gEngineUseCount != 0) return;
    if (NullIlluminationShader != 0) {
        Q3Object_Dispose(NullIlluminationShader);
        // Cleared so a later start and stop cannot dispose the same object twice.
        NullIlluminationShader = 0;
    }
    for (TQ3ViewObject* view : {&BoundsView, &ShapeBoxView}) {
        if (*view != 0) Q3Object_Dispose(*view);
        *view = 0;
    }
    // Stopped also when it was running before the first user came.
    Q3Exit();
}

uint32_t EngineUseCount() { return gEngineUseCount; }

}  // namespace orvex
