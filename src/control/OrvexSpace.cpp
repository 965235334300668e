// OrvexSpace: the control's definition and its lifecycle. Every part of the
// view declares its own rows beside its functions.
#include "control/OrvexSpace.h"

#include "OsWindows.h"
#include "control/LeafTree.h"
#include "control/Light3D.h"
#include "control/SpaceCapture.h"
#include "control/SpaceLights.h"
#include "control/SpacePicking.h"
#include "control/SpacePlaceholder.h"
#include "control/SpaceRedraw.h"
#include "control/SpaceSettings.h"
#include "plugin/DefinitionRows.h"
#include "plugin/Diagnostics.h"
#include "plugin/EngineUse.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"
#include "values/Magnitude.h"
#include "values/Vector3D.h"

namespace orvex {
namespace {

// Lines the lifecycle's diagnostics report.
enum : int {
    kLineResizeSetDrawContext = 419,
    kLineResizeNoCamera = 423,
    kLineNoEngineView = 840,
    kLineNoDeviceContext = 871,
    kLineNoDrawContext = 874,
    kLineNoCamera = 920,
    kLineNoRenderer = 930,
    kLineSetDrawContext = 933,
    kLineSetCamera = 934,
    kLineSetRenderer = 935,
    kLineNoShader = 974,
    kLineNoObjects = 1009,
};

constexpr uint32_t kLightsGrowthStep = 8;
// The flood direction a view opens with, and the one its light takes when a
// script has set FloodDirection to nil before the engine view is made.
constexpr Vector3DData kOpeningFloodDirection{0.18f, -0.8f, 0.22f};
constexpr TQ3Vector3D kNilFloodDirection{0.18f, 0.22f, -0.8f};

void Construct(NIMBObject control) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return;
    view->Hither = 5.0f;
    view->Yon = 5000.0f;
    view->FieldOfView = 50;
    view->SkyColor = 0xC8C8FF;
    view->AmbientLight = 30;
    view->AmbientColor = 0xFFFFFF;
    view->FloodLight = 90;
    view->FloodColor = 0xFFFFFF;
    view->InterpolationStyle = kQ3InterpolationStyleVertex;
    view->BackfacingStyle = kQ3BackfacingStyleRemove;
    view->FillStyle = kQ3FillStyleFilled;
    view->FogStyle.state = kQ3On;
    view->FogStyle.mode = kQ3FogModeLinear;
    view->FogStyle.fogStart = view->Hither;
    view->FogStyle.fogEnd = view->Yon;
    view->FogStyle.density = 1.0f;
    view->Lights.growthStep = kLightsGrowthStep;
    view->PlacedLights.growthStep = kLightsGrowthStep;
}

// The camera a view opens with: a plain element at the origin turned half a
// turn about +y, so that it looks along -z with +y up.
NIMBObject NewOpeningCamera() {
    NIMBObject camera = nimb::PluginNewInstance("Element3D");
    if (Element3DData* element = ElementRecord(camera)) {
        const TQ3Vector3D up{0, 1, 0};
        Q3Quaternion_SetRotateAboutAxis(&ElementOrientation(*element), &up, kQ3Pi);
    }
    return camera;
}

// Fields a designer may already have filled (an Initial State vector) keep
// their object; open makes only what is missing.
void Open(NIMBObject control) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || !nimb::NIMBinRuntime()) return;
    AcquireEngine();
    if (view->Camera == nullptr) view->Camera = NewOpeningCamera();
    if (view->Objects == nullptr) {
        view->Objects = nimb::PluginNewInstance("Group3D");
        if (view->Objects == nullptr) ReportAssertion(kViewUnit, kLineNoObjects);
    }
    if (view->FloodDirection == nullptr) {
        const Vector3DData& d = kOpeningFloodDirection;
        view->FloodDirection = NewVector3D(d.x, d.y, d.z);
    }
}

void DisposeAndClear(TQ3Object& object) {
    if (object != 0) Q3Object_Dispose(object);
    object = 0;
}

void UnlockAndClear(NIMBObject& object) {
    NIMBObject held = object;
    object = nullptr;
    if (held != nullptr) nimb::NIMBUnlockObject(held);
}

void DisposeEngineObjects(OrvexSpaceData& view) {
    DisposeAndClear(view.Renderer);
    DisposeAndClear(view.EngineCamera);
    DisposeAndClear(view.DrawContext);
    DisposeAndClear(view.EngineView);
    DisposeAndClear(view.IlluminationShader);
    DisposeAndClear(view.LightGroup);
    DisposeAndClear(view.DebugCubeGroup);
}

// The scene objects and lights the view holds locks on. Each field is
// cleared before its lock goes, since a destructor that runs may read it.
void ReleaseSceneObjects(OrvexSpaceData& view) {
    // It names scene elements without holding them.
    delete view.PickLeaves;
    view.PickLeaves = nullptr;
    UnlockAndClear(view.Background);
    UnlockAndClear(view.Camera);
    UnlockAndClear(view.Objects);
    UnlockAndClear(view.FloodDirection);
    ReleaseLights(view);
    view.Lights.Release();
}

void ReleaseDeviceContext(OrvexSpaceData& view, NIMBObject control) {
    if (view.DrawContextData.hdc == nullptr) return;
    ReleaseDC(nimb::NIMBGetControlHandle(control), view.DrawContextData.hdc);
    view.DrawContextData.hdc = nullptr;
}

void Close(NIMBObject control) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || !nimb::NIMBinRuntime()) return;
    DisposeEngineObjects(*view);
    ReleaseSceneObjects(*view);
    ReleaseEngine();
    ReleaseDeviceContext(*view, control);
}

// Close releases everything at run time; what a control that never ran
// still holds (objects a designer or a script stored, lights added in the
// design environment) goes with the instance.
void Destruct(NIMBObject control) {
    if (OrvexSpaceData* view = SpaceRecord(control)) ReleaseSceneObjects(*view);
}

TQ3Area PaneOf(const NIMBRect& bounds) {
    return TQ3Area{{static_cast<float>(bounds.left), static_cast<float>(bounds.top)},
                   {static_cast<float>(bounds.right), static_cast<float>(bounds.bottom)}};
}

void AddViewLight(OrvexSpaceData& view, TQ3LightObject light) {
    if (light == 0) return;
    Q3Group_AddObject(view.LightGroup, light);
    Q3Object_Dispose(light);
}

void MakeLights(OrvexSpaceData& view) {
    view.LightGroup = Q3LightGroup_New();
    Q3View_SetLightGroup(view.EngineView, view.LightGroup);
    const TQ3LightData ambient = EngineLightData(view.AmbientLight, view.AmbientColor);
    AddViewLight(view, Q3AmbientLight_New(&ambient));
    TQ3DirectionalLightData flood{};
    flood.lightData = EngineLightData(view.FloodLight, view.FloodColor);
    flood.castsShadows = kQ3False;
    const Vector3DData* direction = Vector3DRecord(view.FloodDirection);
    const TQ3Vector3D raw = direction != nullptr ? ToVector3D(*direction) : kNilFloodDirection;
    flood.direction = UnitVector(raw);
    AddViewLight(view, Q3DirectionalLight_New(&flood));
}

// The lifecycle's rows; every other part of the view declares its own
// beside its functions, each row with its place in the listing.
const PropertyRow kProperties[] = {
    Property(kRuntimeState, "Background", "Object3D", 2, kStandardAccessor, kStandardAccessor,
             offsetof(OrvexSpaceData, Background)).At(14),
    // Declared Element3D, not Object3D: the camera the view makes is a plain
    // element, and a script must be able to put back what it read.
    Property(kRuntimeState, "Camera", "Element3D", 2, kStandardAccessor, kStandardAccessor,
             offsetof(OrvexSpaceData, Camera)).At(15),
    Property(kRuntimeState, "Objects", "Group3D", 2, kStandardAccessor, kStandardAccessor,
             offsetof(OrvexSpaceData, Objects)).At(16),
};

const MemberRows gRows(gOrvexSpaceMembers, kProperties);

NIMBControlBehaviour gBehaviour = {{
    Behaviour<kNIMBBehaviourConstructor>(&Construct),
    Behaviour<kNIMBBehaviourDestructor>(&Destruct),
    Behaviour<kNIMBBehaviourRedraw>(&RedrawView),
    Behaviour<kNIMBBehaviourMouseDown>(&ViewMouseDown),
    Behaviour<kNIMBBehaviourMouseDrag>(&ViewMouseDrag),
    Behaviour<kNIMBBehaviourMouseUp>(&ViewMouseUp),
    nullptr, nullptr, nullptr,
    Behaviour<kNIMBBehaviourOpen>(&Open),
    Behaviour<kNIMBBehaviourClose>(&Close),
    nullptr,
    Behaviour<kNIMBBehaviourDrawOffscreen>(&DrawViewOffscreen),
}};

}  // namespace

constinit ClassMembers gOrvexSpaceMembers;

NIMBControlDefinition gOrvexSpaceDefinition = {
    NIMB_PLUGIN_VERSION, "OrvexSpace", sizeof(OrvexSpaceData), 8, 128, 129, 256, 256,
    nullptr, 0, nullptr, 0, gViewEvents, 3, &gBehaviour, 0, {},
};

OrvexSpaceData* SpaceRecord(NIMBObject control) { return InstanceData<OrvexSpaceData>(control, gOrvexSpaceDefinition); }

TQ3ColorRGB ViewColor(int32_t packed) {
    return TQ3ColorRGB{static_cast<float>(packed >> 16) / 255.0f, static_cast<float>((packed >> 8) & 255) / 255.0f,
                       static_cast<float>(packed & 255) / 255.0f};
}

float AspectRatio(const NIMBRect& bounds) {
    const int32_t height = bounds.bottom - bounds.top;
    if (height == 0) return 1.0f;
    return static_cast<float>(bounds.right - bounds.left) / static_cast<float>(height);
}

TQ3ColorARGB ClearColor(int32_t packed) {
    const TQ3ColorRGB c = ViewColor(packed);
    return TQ3ColorARGB{0.0f, c.r, c.g, c.b};
}

float FieldOfViewRadians(int32_t degrees) { return static_cast<float>(degrees * 0.0174532925); }

TQ3ObjectType RendererType(const OrvexSpaceData& view) {
    return view.Wireframe ? kQ3RendererTypeWireFrame : kQ3RendererTypeInteractive;
}

void CreateEngineView(OrvexSpaceData& view, const NIMBRect& bounds, NIMBObject control) {
    // What an earlier attempt made without an engine view is not kept twice.
    DisposeEngineObjects(view);
    ReleaseDeviceContext(view, control);

    view.EngineView = Q3View_New();
    if (view.EngineView == 0) ReportAssertion(kViewUnit, kLineNoEngineView);

    TQ3DrawContextData& record = view.DrawContextData.drawContextData;
    record = TQ3DrawContextData{};
    record.clearImageMethod = kQ3ClearMethodWithColor;
    record.clearImageColor = ClearColor(view.SkyColor);
    record.pane = PaneOf(bounds);
    record.paneState = kQ3False;
    record.maskState = kQ3False;
    record.doubleBufferState = kQ3True;
    view.DrawContextData.hdc = GetDC(nimb::NIMBGetControlHandle(control));
    if (view.DrawContextData.hdc == nullptr) ReportAssertion(kViewUnit, kLineNoDeviceContext);
    view.DrawContext = Q3Win32DCDrawContext_New(&view.DrawContextData);
    if (view.DrawContext == 0) ReportAssertion(kViewUnit, kLineNoDrawContext);
    view.FogStyle.color = record.clearImageColor;

    TQ3ViewAngleAspectCameraData camera{};
    camera.cameraData.placement = TQ3CameraPlacement{{0, 1, 10}, {0, 0, 0}, {0, 1, 0}};
    camera.cameraData.range = TQ3CameraRange{view.Hither > 0 ? view.Hither : 0.1f, view.Yon > 0 ? view.Yon : 10000.0f};
    camera.cameraData.viewPort = TQ3CameraViewPort{{-1, 1}, 2, 2};
    camera.fov = FieldOfViewRadians(view.FieldOfView);
    camera.aspectRatioXToY = AspectRatio(bounds);
    view.EngineCamera = Q3ViewAngleAspectCamera_New(&camera);
    if (view.EngineCamera == 0) ReportAssertion(kViewUnit, kLineNoCamera);

    view.Renderer = Q3Renderer_NewFromType(RendererType(view));
    if (view.Renderer == 0) ReportAssertion(kViewUnit, kLineNoRenderer);

    CheckEngineStatus(Q3View_SetDrawContext(view.EngineView, view.DrawContext), kViewUnit, kLineSetDrawContext);
    CheckEngineStatus(Q3View_SetCamera(view.EngineView, view.EngineCamera), kViewUnit, kLineSetCamera);
    CheckEngineStatus(Q3View_SetRenderer(view.EngineView, view.Renderer), kViewUnit, kLineSetRenderer);

    MakeLights(view);

    view.IlluminationShader = Q3PhongIllumination_New();
    if (view.IlluminationShader == 0) ReportAssertion(kViewUnit, kLineNoShader);
}

void ResizeDrawContext(OrvexSpaceData& view, const NIMBRect& bounds) {
    const TQ3Area pane = PaneOf(bounds);
    TQ3Area& stored = view.DrawContextData.drawContextData.pane;
    if (stored.min.x == pane.min.x && stored.max.x == pane.max.x && stored.min.y == pane.min.y &&
        stored.max.y == pane.max.y) {
        return;
    }
    stored = pane;
    DisposeAndClear(view.DrawContext);
    view.DrawContext = Q3Win32DCDrawContext_New(&view.DrawContextData);
    CheckEngineStatus(Q3View_SetDrawContext(view.EngineView, view.DrawContext), kViewUnit, kLineResizeSetDrawContext);
    if (view.EngineCamera == 0) {
        ReportAssertion(kViewUnit, kLineResizeNoCamera);
        return;
    }
    Q3ViewAngleAspectCamera_SetAspectRatio(view.EngineCamera, AspectRatio(bounds));
    RefreshFrustum(view);
}

}  // namespace orvex
