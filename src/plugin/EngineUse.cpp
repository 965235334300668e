#include "plugin/EngineUse.h"

#include <initializer_list>

#include "plugin/Diagnostics.h"

namespace orvex {

TQ3ShaderObject NullIlluminationShader = 0;
TQ3ViewObject BoundsView = 0;
TQ3ViewObject ShapeBoxView = 0;

namespace {

uint32_t gEngineUseCount = 0;

}  // namespace

void AcquireEngine() {
    // The unit its diagnostic names is the one these functions were first written in.
    if (gEngineUseCount == 0 && Q3IsInitialized() == kQ3False) CheckEngineStatus(Q3Initialize(), "OrvexUtil", 130);
    ++gEngineUseCount;
}

void ReleaseEngine() {
    if (gEngineUseCount == 0) return;
    if (--gEngineUseCount != 0) return;
    if (NullIlluminationShader != 0) {
        Q3Object_Dispose(NullIlluminationShader);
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
