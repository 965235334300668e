#include "control/SpaceRedraw.h"

#include <algorithm>
#include <vector>

#include "control/DebugCube.h"
#include "control/SpaceLights.h"
#include "control/SpacePicking.h"
#include "control/SpacePlaceholder.h"
#include "plugin/Diagnostics.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"
#include "scene/Submission.h"

namespace orvex {
namespace {

// Lines the redraw's diagnostics report.
enum : int { kLineSetPlacement = 456, kLineStartRendering = 662, kLineSubmitDebugCube = 689 };

// The reference cube (edge 100) reaches 0.3 x yon to each side of the camera.
constexpr float kDebugCubeScale = 0.6f;

// Views whose rendering loop is running. A Render handler may ask the same
// view to draw again (Update, a redraw, a capture); that rendering would end
// the running pass from inside it, so it is refused instead.
std::vector<const OrvexSpaceData*>& RenderingViews() {
    static std::vector<const OrvexSpaceData*> views;
    return views;
}

class Rendering {
public:
    explicit Rendering(const OrvexSpaceData& view) : view_(&view) { RenderingViews().push_back(view_); }
    ~Rendering() {
        auto& views = RenderingViews();
        views.erase(std::find(views.begin(), views.end(), view_));
    }
    Rendering(const Rendering&) = delete;
    Rendering& operator=(const Rendering&) = delete;

private:
    const OrvexSpaceData* view_;
};

void SubmitDebugCube(OrvexSpaceData& view) {
    if (view.DebugCubeGroup == 0) view.DebugCubeGroup = LoadDebugCube();
    if (view.DebugCubeGroup == 0) {
        view.DebugCube = false;
        return;
    }
    const TQ3ViewObject engineView = view.EngineView;
    Q3Push_Submit(engineView);
    const TQ3Vector3D at{view.AppliedCameraPosition.x, view.AppliedCameraPosition.y, view.AppliedCameraPosition.z};
    Q3TranslateTransform_Submit(&at, engineView);
    const float s = static_cast<float>(view.Yon * kDebugCubeScale * 0.01);
    const TQ3Vector3D scale{s, s, s};
    Q3ScaleTransform_Submit(&scale, engineView);
    CheckEngineStatus(Q3DisplayGroup_Submit(view.DebugCubeGroup, engineView), kViewUnit, kLineSubmitDebugCube);
    Q3Pop_Submit(engineView);
}

// Leaves whose world box lies wholly outside the visible volume are not
// submitted: they would put no pixel on screen. What a script's handler
// draws is unknown, so such leaves always are.
class Culling final : public LeafFilter {
public:
    // The volume as each pass starts, which is the one the engine draws it with.
    void StartPass(TQ3ViewObject engineView) { on_ = CullingOn() && ViewVolumePlanes(engineView, planes_); }

    void Reached(const Leaf& leaf, TQ3ViewObject view) override {
        WorldBox box;
        if (on_ && LeafWorldBox(leaf, &box) == LeafGeometry::kBox && BoxOutside(planes_, kPlaneCount, box)) return;
        SubmitLeaf(leaf, view);
    }

private:
    VolumePlane planes_[kPlaneCount];
    bool on_ = false;
};

// One traversal. Handlers run inside may change any field of the view (even
// close it), so every field is read afresh where it is used.
void SubmitPass(OrvexSpaceData& view, Culling& culling) {
    culling.StartPass(view.EngineView);
    Q3InterpolationStyle_Submit(static_cast<TQ3InterpolationStyle>(view.InterpolationStyle), view.EngineView);
    Q3BackfacingStyle_Submit(static_cast<TQ3BackfacingStyle>(view.BackfacingStyle), view.EngineView);
    Q3FillStyle_Submit(static_cast<TQ3FillStyle>(view.FillStyle), view.EngineView);
    if (view.FogVisible) Q3FogStyle_Submit(&view.FogStyle, view.EngineView);
    if (view.Background != nullptr) SubmitElement(view.Background, view.EngineView, &culling);
    if (view.DebugCube) SubmitDebugCube(view);
    Q3Shader_Submit(view.IlluminationShader, view.EngineView);
    if (view.Objects != nullptr) SubmitElement(view.Objects, view.EngineView, &culling);
}

bool SamePlacement(const OrvexSpaceData& view, const TQ3Point3D& p, const TQ3Quaternion& q) {
    const TQ3Point3D& a = view.AppliedCameraPosition;
    const TQ3Quaternion& b = view.AppliedCameraOrientation;
    return p.x == a.x && p.y == a.y && p.z == a.z && q.w == b.w && q.x == b.x && q.y == b.y && q.z == b.z;
}

}  // namespace

bool ViewIsRendering(const OrvexSpaceData& view) {
    const auto& views = RenderingViews();
    return std::find(views.begin(), views.end(), &view) != views.end();
}

void RedrawView(NIMBObject control, NIMBObject graphics) {
    NIMBRect bounds{};
    OrvexSpaceData* view = RunTimeView(control, graphics, bounds);
    if (view == nullptr || ViewIsRendering(*view)) return;
    if (view->EngineView == 0) CreateEngineView(*view, bounds, control);
    ResizeDrawContext(*view, bounds);
    PlaceCamera(*view);
    UpdateLightGroup(*view);
    RenderScene(*view);
}

// "Update": draws at once and brings the scene's bounds up to date; does
// nothing before the engine view exists.
void UpdateView(NIMBObject control) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || view->EngineView == 0 || ViewIsRendering(*view)) return;
    PlaceCamera(*view);
    UpdateLightGroup(*view);
    RenderScene(*view);
    if (view->Objects != nullptr) UpdateBounds(view->Objects);
}

// Without an engine camera (before the first run-time redraw, or after
// close) nothing is placed or remembered, so that the first redraw still
// places the camera it makes.
void PlaceCamera(OrvexSpaceData& view) {
    if (view.EngineCamera == 0) return;
    if (view.Camera == nullptr) view.Camera = nimb::PluginNewInstance("Element3D");
    Element3DData* camera = ElementRecord(view.Camera);
    if (camera == nullptr) return;
    const Vector3DData& position = ElementPosition(*camera);
    const TQ3Point3D p{position.x, position.y, position.z};
    const TQ3Quaternion q = ElementOrientation(*camera);
    if (SamePlacement(view, p, q)) return;

    TQ3CameraPlacement placement{};
    placement.cameraLocation = p;
    TQ3Point3D ahead{0, 0, 1};
    RotatePoint(*camera, ahead);
    placement.pointOfInterest = TQ3Point3D{p.x + ahead.x, p.y + ahead.y, p.z + ahead.z};
    placement.upVector = TQ3Vector3D{0, 1, 0};
    RotateVector(*camera, placement.upVector);
    CheckEngineStatus(Q3Camera_SetPlacement(view.EngineCamera, &placement), kViewUnit, kLineSetPlacement);
    RefreshFrustum(view);
    if (Element3DData* background = ElementRecord(view.Background)) MoveTo(*background, p);
    view.AppliedCameraPosition = p;
    view.AppliedCameraOrientation = q;
}

void RefreshFrustum(OrvexSpaceData& view) {
    if (view.EngineCamera != 0) Q3Camera_GetWorldToFrustum(view.EngineCamera, &view.WorldToFrustum);
    view.FrustumPlanesValid = false;
}

void RenderScene(OrvexSpaceData& view) {
    if (ViewIsRendering(view)) return;
    Rendering rendering(view);
    Culling culling;
    CheckEngineStatus(Q3View_StartRendering(view.EngineView), kViewUnit, kLineStartRendering);
    RunPasses([&] { SubmitPass(view, culling); }, [&] { return Q3View_EndRendering(view.EngineView); });
}

// Places the camera, then answers the engine view (0 while there is none);
// no reference is added for the caller.
int32_t ViewHandle(NIMBObject control) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return 0;
    PlaceCamera(*view);
    return static_cast<int32_t>(view->EngineView);
}

namespace {

// The redraw's rows of OrvexSpace (see OrvexSpace.cpp for the others).
const PropertyRow kRedrawProperties[] = {
    Property(kInitialState, "DebugCube", "Boolean", 0, kStandardAccessor, kStandardAccessor,
             offsetof(OrvexSpaceData, DebugCube)).At(13),
};

const MethodRow kRedrawMethods[] = {
    Method(&UpdateView, "Update").At(3),
    Method(&ViewHandle, "ViewHandle() As Integer").At(8),
};

const MemberRows gRedrawRows(gOrvexSpaceMembers, kRedrawProperties, kRedrawMethods);

}  // namespace

}  // namespace orvex
