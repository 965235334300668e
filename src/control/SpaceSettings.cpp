/*
 * Keeps the camera range, field of view, sky colour, fog start and wireframe choice in the view's
 * record and passes them on to whichever engine objects exist at that moment. The setters write
 * the record before they look for an engine object, so a value set without a camera or renderer
 * can still be read back. Hither, Yon and FogStart are floats in the record but integers to
 * scripts. Changing the range or angle of a live camera ends in RefreshFrustum, since the stored
 * frustum matrix would otherwise describe the old volume.
 */
#include "control/SpaceSettings.h"

#include <algorithm>
#include <cmath>

#include "control/OrvexSpace.h"
#include "control/SpaceRedraw.h"
#include "plugin/Diagnostics.h"
#include "plugin/HostServices.h"

namespace orvex {
namespace {

constexpr int kLineSetRenderer = 1398;

// Hither and fog start below 1 become this.
constexpr float kLeastDistance = 0.5f;
constexpr int32_t kLeastFieldOfView = 5;
constexpr int32_t kGreatestFieldOfView = 160;

// A distance as a script reads it: truncated toward zero, and saturated, since
// 2^31 - 1 stored as a float reads back as 2^31.
int32_t Truncated(float value) {
    // NaN fails both comparisons below and would reach the cast, where converting it to an integer
    // is undefined.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The argument is whole, so this replaces 0 and negatives: 1 gives 1.0, while 0 and -7 both give
// 0.5, which Truncated then reports to a script as 0.
float AtLeastOne(int32_t value) { return value >= 1 ? static_cast<float>(value) : kLeastDistance; }

// The fog begins at the hither plane or at FogStart, whichever is farther.
void KeepFogStart(OrvexSpaceData& view) {
    // FogStart itself is left alone, so the script's value survives. With FogStart 4 and Hither 10
    // the fog starts at 10; lowering Hither to 2 brings it back to 4.
    view.FogStyle.fogStart = view.FogStart < view.Hither ? view.Hither : view.FogStart;
}

void SetCameraRange(OrvexSpaceData& view) {
    // Without a camera the new distances simply wait in the record.
    if (view.EngineCamera == 0) return;
    const TQ3CameraRange range{view.Hither, view.Yon};
    Q3Camera_SetRange(view.EngineCamera, &range);
    RefreshFrustum(view);
}

// The member pointer lets the three distance getters share the nil check and the truncation; a nil
// control reads as 0.
int32_t ReadDistance(NIMBObject control, float OrvexSpaceData::*field) {
    const OrvexSpaceData* view = SpaceRecord(control);
    return view != nullptr ? Truncated(view->*field) : 0;
}

// Hither and FogStart: a value below 1 is stored as kLeastDistance, and the
// fog start follows either. Answers the view, or nullptr for nil.
OrvexSpaceData* SetNearDistance(NIMBObject control, float OrvexSpaceData::*field, int32_t value) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return nullptr;
    view->*field = AtLeastOne(value);
    KeepFogStart(*view);
    return view;
}

}  // namespace

int32_t GetHither(NIMBObject control, int32_t) { return ReadDistance(control, &OrvexSpaceData::Hither); }

void SetHither(NIMBObject control, int32_t, int32_t value) {
    if (OrvexSpaceData* view = SetNearDistance(control, &OrvexSpaceData::Hither, value)) SetCameraRange(*view);
}

int32_t GetYon(NIMBObject control, int32_t) { return ReadDistance(control, &OrvexSpaceData::Yon); }

void SetYon(NIMBObject control, int32_t, int32_t value) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return;
    view->Yon = static_cast<float>(value);
    // The fog ends at the yon plane, so moving the plane has to move the fog's end with it.
    view->FogStyle.fogEnd = view->Yon;
    SetCameraRange(*view);
}

void SetFieldOfView(NIMBObject control, int32_t, int32_t value) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return;
    // Out-of-range angles are pulled to the nearest limit and not refused: 0 becomes 5 and 200
    // becomes 160. The record holds the clamped value, which is what the standard getter reads.
    view->FieldOfView = std::clamp(value, kLeastFieldOfView, kGreatestFieldOfView);
    if (view->EngineCamera == 0) return;
    Q3ViewAngleAspectCamera_SetFOV(view->EngineCamera, FieldOfViewRadians(view->FieldOfView));
    RefreshFrustum(*view);
}

void SetSkyColor(NIMBObject control, int32_t, int32_t value) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return;
    view->SkyColor = value;
    // In the design environment there is no rendering to update, only the placeholder, so a
    // repaint is requested instead.
    if (!nimb::NIMBinRuntime()) {
        nimb::NIMBInvalidateControl(control);
        return;
    }
    TQ3DrawContextObject drawContext = 0;
    if (view->EngineView == 0 || Q3View_GetDrawContext(view->EngineView, &drawContext) != kQ3Success ||
        drawContext == 0) {
        return;
    }
    const TQ3ColorARGB clear = ClearColor(value);
    Q3DrawContext_SetClearImageColor(drawContext, &clear);
    view->DrawContextData.drawContextData.clearImageColor = clear;
    // Fog takes the same colour as the cleared background, so that distant objects fade into the
    // sky and not into a different shade.
    view->FogStyle.color = clear;
    // Q3View_GetDrawContext handed out a reference of its own; leaving it undisposed would leak
    // one at every colour change.
    Q3Object_Dispose(drawContext);
}

int32_t GetFogStart(NIMBObject control, int32_t) { return ReadDistance(control, &OrvexSpaceData::FogStart); }

void SetFogStart(NIMBObject control, int32_t, int32_t value) {
    // The returned view is not needed: the fog start is no part of the camera's range, so neither
    // camera nor frustum changes.
    SetNearDistance(control, &OrvexSpaceData::FogStart, value);
}

void SetWireframe(NIMBObject control, int32_t, bool value) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return;
    view->Wireframe = value;
    if (!nimb::NIMBinRuntime() || view->Renderer == 0) return;
    // A renderer's type is fixed when it is made, so switching wireframe means replacing the
    // object. Wireframe is already stored above, before RendererType is given the view.
    Q3Object_Dispose(view->Renderer);
    view->Renderer = Q3Renderer_NewFromType(RendererType(*view));
    CheckEngineStatus(Q3View_SetRenderer(view->EngineView, view->Renderer), kViewUnit, kLineSetRenderer);
}

namespace {

// The settings' rows of OrvexSpace (see OrvexSpace.cpp for the others).
const PropertyRow kSettingsProperties[] = {
    Property(kInitialState, "Hither", "Integer", 0, &GetHither, &SetHither).At(1),
    Property(kInitialState, "Yon", "Integer", 0, &GetYon, &SetYon).At(2),
    Property(kInitialState, "FieldOfView", "Integer", 0, kStandardAccessor, &SetFieldOfView,
             offsetof(OrvexSpaceData, FieldOfView)).At(3),
    Property(kInitialState, "SkyColor", "Color", 0, kStandardAccessor, &SetSkyColor, offsetof(OrvexSpaceData, SkyColor))
        .At(4),
    Property(kInitialState, "FogVisible", "Boolean", 0, kStandardAccessor, kStandardAccessor,
             offsetof(OrvexSpaceData, FogVisible)).At(10),
    Property(kInitialState, "FogStart", "Integer", 0, &GetFogStart, &SetFogStart).At(11),
    Property(kInitialState, "Wireframe", "Boolean", 0, kStandardAccessor, &SetWireframe,
             offsetof(OrvexSpaceData, Wireframe)).At(12),
};

const MemberRows gSettingsRows(gOrvexSpaceMembers, kSettingsProperties);

}  // namespace

}  // namespace orvex
