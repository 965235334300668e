// Start, stop, the error record and the object entry points.
#include "core/Engine.h"

#include "Q3Engine.h"

namespace q3 {
namespace {

// initCount counts nested Q3Initialize calls, and the engine runs while it is above 0 and stopping
// is false. The two error fields keep the oldest and newest errors since Q3Error_Get last cleared
// them.
struct EngineState {
    uint32_t initCount = 0;
    bool stopping = false;
    uint32_t exitDisposed = 0;
    TQ3Error latest = kQ3ErrorNone;
    TQ3Error first = kQ3ErrorNone;
};

EngineState& State() {
    // Built on the first call, so code that runs during static initialisation can already post an
    // error.
    static EngineState state;
    return state;
}

}  // namespace

void PostError(TQ3Error error) {
    EngineState& state = State();
    if (error == kQ3ErrorNone) return;
    // Only the first error after a clear lands here: after A, B and C are posted, first is A and
    // latest is C.
    if (state.first == kQ3ErrorNone) state.first = error;
    state.latest = error;
}

bool EngineRunning() { return State().initCount > 0 && !State().stopping; }

bool Stopping() { return State().stopping; }

}  // namespace q3

using namespace q3;

extern "C" {

Q3_EXTERN TQ3Boolean Q3IsInitialized(void) { return EngineRunning() ? kQ3True : kQ3False; }

Q3_EXTERN TQ3Status Q3Initialize(void) {
    EngineState& state = State();
    // Reached when something destroyed by DisposeAll calls back in; refusing keeps initCount at 0
    // until the stop is finished.
    if (state.stopping) {
        PostError(kQ3ErrorInternalError);
        return kQ3Failure;
    }
    // One more increment would wrap the count to 0 and make a running engine look stopped.
    if (state.initCount == UINT32_MAX) {
        PostError(kQ3ErrorAlreadyInitialized);
        return kQ3Failure;
    }
    ++state.initCount;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Exit(void) {
    EngineState& state = State();
    if (state.initCount == 0 || state.stopping) {
        PostError(kQ3ErrorNotInitialized);
        return kQ3Failure;
    }
    // After two Q3Initialize calls the first exit only lowers the count from 2 to 1 and leaves all
    // objects alive.
    if (--state.initCount > 0) return kQ3Success;
    // With the flag up, Register refuses new objects, so the slot table cannot grow under
    // DisposeAll, and Release posts no error for children that are already gone.
    state.stopping = true;
    state.exitDisposed = DisposeAll();
    state.stopping = false;
    return kQ3Success;
}

Q3_EXTERN TQ3Uns32 Q3Object_GetExitDisposedCount(void) { return State().exitDisposed; }

Q3_EXTERN TQ3Error Q3Error_Get(TQ3Error* firstError) {
    EngineState& state = State();
    TQ3Error latest = state.latest;
    if (firstError) *firstError = state.first;
    // Reading clears both records, even when the caller passed no firstError.
    state.latest = kQ3ErrorNone;
    state.first = kQ3ErrorNone;
    return latest;
}

Q3_EXTERN TQ3Status Q3Object_Dispose(TQ3Object object) {
    if (!Find(object)) return kQ3Failure;
    // Drops one reference only; the object lives on while others hold it.
    return Release(object);
}

Q3_EXTERN TQ3Object Q3Shared_GetReference(TQ3SharedObject object) {
    if (!Get<Object>(object, kQ3ObjectTypeShared)) return 0;
    return AddReference(object);
}

Q3_EXTERN TQ3Uns32 Q3Shared_GetReferenceCount(TQ3SharedObject object) {
    Object* shared = Get<Object>(object, kQ3ObjectTypeShared);
    return shared ? shared->references : 0;
}

// A caller that changed an object's data behind the engine's back (arrays
// it was handed) says so here, so that structures built from the old data
// are rebuilt.
Q3_EXTERN TQ3Status Q3Shared_Edited(TQ3SharedObject object) {
    Object* shared = Get<Object>(object, kQ3ObjectTypeShared);
    if (!shared) return kQ3Failure;
    MarkEdited(*shared);
    return kQ3Success;
}

// Changes whenever the object is edited; 32 bits of the engine's edit stamp.
Q3_EXTERN TQ3Uns32 Q3Shared_GetEditIndex(TQ3SharedObject object) {
    Object* shared = Get<Object>(object, kQ3ObjectTypeShared);
    // Truncated from 64 bits, so compare for equality, not order. 0 stands for a failed lookup as
    // well as a never edited object.
    return shared ? static_cast<TQ3Uns32>(shared->editStamp) : 0;
}

Q3_EXTERN TQ3Uns32 Q3Shared_GetLatestEditIndex(void) { return static_cast<TQ3Uns32>(LatestEdit()); }

Q3_EXTERN TQ3Boolean Q3Object_IsType(TQ3Object object, TQ3ObjectType type) {
    Object* found = Find(object);
    return found && found->IsType(type) ? kQ3True : kQ3False;
}

Q3_EXTERN TQ3ObjectType Q3Object_GetType(TQ3Object object) {
    Object* found = Find(object);
    return found ? found->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3ObjectType Q3Object_GetLeafType(TQ3Object object) { return Q3Object_GetType(object); }

// Uses Peek rather than Find, so testing a dead handle leaves the error record untouched.
Q3_EXTERN TQ3Boolean Q3Object_IsValid(TQ3Object object) { return Peek(object) ? kQ3True : kQ3False; }

Q3_EXTERN TQ3Status Q3Object_Submit(TQ3Object object, TQ3ViewObject view) {
    Object* found = Find(object);
    // A type that does not override Submit gets the base version, which posts
    // kQ3ErrorInvalidObjectType and fails.
    return found ? found->Submit(view) : kQ3Failure;
}

Q3_EXTERN TQ3Uns32 Q3Object_GetLiveCount(void) { return LiveCount(); }

}  // extern "C"
