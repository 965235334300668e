// Q3View_New and the objects a view holds.
#include "core/Engine.h"
#include "view/View.h"

using namespace q3;

namespace {

// Asks for no running pass, unlike ViewInPass, so parts can be set and read at any time. Rendering
// and picking take up the view's parts when a pass starts.
View* ViewOf(TQ3ViewObject view) { return Get<View>(view, kQ3ObjectTypeView); }

// Replaces a held object by a new reference to value (which must be of the
// type; 0 clears the slot).
TQ3Status SetPart(TQ3ViewObject view, TQ3Object View::*slot, TQ3Object value, TQ3ObjectType type) {
    View* v = ViewOf(view);
    if (!v) return kQ3Failure;
    if (value != 0) {
        // A value of the wrong type fails here, before the slot is touched, so the view keeps the
        // part it had.
        if (!Get<Object>(value, type)) return kQ3Failure;
        AddReference(value);
    }
    // The new reference is already taken at this point, so setting the object the slot already
    // holds cannot drop its last reference.
    TQ3Object old = v->*slot;
    v->*slot = value;
    if (old) Release(old);
    return kQ3Success;
}

TQ3Status GetPart(TQ3ViewObject view, TQ3Object View::*slot, TQ3Object* value) {
    View* v = ViewOf(view);
    // On failure the caller's variable is left as it was. An empty slot is no failure: it gives 0
    // with kQ3Success, while a filled one gives a new reference that the caller has to release.
    if (!v || !NotNull(value)) return kQ3Failure;
    *value = v->*slot ? AddReference(v->*slot) : 0;
    return kQ3Success;
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3ViewObject Q3View_New(void) { return Register(std::make_unique<View>()); }

Q3_EXTERN TQ3Status Q3View_SetCamera(TQ3ViewObject view, TQ3CameraObject camera) {
    return SetPart(view, &View::camera, camera, kQ3ShapeTypeCamera);
}

Q3_EXTERN TQ3Status Q3View_GetCamera(TQ3ViewObject view, TQ3CameraObject* camera) {
    return GetPart(view, &View::camera, camera);
}

// The light group is optional: unlike the camera, draw context and renderer, a rendering pass
// starts without one.
Q3_EXTERN TQ3Status Q3View_SetLightGroup(TQ3ViewObject view, TQ3GroupObject lightGroup) {
    return SetPart(view, &View::lightGroup, lightGroup, kQ3GroupTypeLight);
}

Q3_EXTERN TQ3Status Q3View_GetLightGroup(TQ3ViewObject view, TQ3GroupObject* lightGroup) {
    return GetPart(view, &View::lightGroup, lightGroup);
}

Q3_EXTERN TQ3Status Q3View_SetRenderer(TQ3ViewObject view, TQ3RendererObject renderer) {
    return SetPart(view, &View::renderer, renderer, kQ3SharedTypeRenderer);
}

Q3_EXTERN TQ3Status Q3View_GetRenderer(TQ3ViewObject view, TQ3RendererObject* renderer) {
    return GetPart(view, &View::renderer, renderer);
}

// Picking needs this too, as it maps the window point through the draw context's area.
Q3_EXTERN TQ3Status Q3View_SetDrawContext(TQ3ViewObject view, TQ3DrawContextObject drawContext) {
    return SetPart(view, &View::drawContext, drawContext, kQ3SharedTypeDrawContext);
}

Q3_EXTERN TQ3Status Q3View_GetDrawContext(TQ3ViewObject view, TQ3DrawContextObject* drawContext) {
    return GetPart(view, &View::drawContext, drawContext);
}

}  // extern "C"
