// The OrvexSpace control: the record every part of the view works on, and
// the lifecycle operations (OrvexSpace.cpp). The other parts each have a unit
// of their own, with their rows: redraw and the rendering loop (SpaceRedraw),
// settings (SpaceSettings), lights (SpaceLights, Light3D), placeholder and
// mouse (SpacePlaceholder), the reference cube (DebugCube), picking and the
// visible volume (SpacePicking), offscreen capture (SpaceCapture).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"
#include "plugin/SimpleVector.h"
#include "values/WorldBox.h"

namespace orvex {

// A world-space plane of the visible volume: n . p + d >= 0 inside.
class LeafTree;

struct FrustumPlane {
    TQ3Vector3D normal;
    float d;
};

enum FrustumPlaneIndex : int { kPlaneNear, kPlaneFar, kPlaneTop, kPlaneBottom, kPlaneLeft, kPlaneRight, kPlaneCount };

struct OrvexSpaceData {
    float Hither;
    float Yon;
    int32_t FieldOfView;        // whole degrees
    int32_t SkyColor;           // 0xRRGGBB, the clear colour
    NIMBObject Background;      // element kept at the camera, one lock
    NIMBObject Camera;          // element whose placement is the camera's, one lock
    NIMBObject Objects;         // Group3D holding the scene, one lock
    int32_t AmbientLight;       // percent
    int32_t AmbientColor;
    int32_t FloodLight;         // percent
    int32_t FloodColor;
    NIMBObject FloodDirection;  // Vector3D, one lock
    uint8_t Wireframe;          // Booleans are 8-bit for the host's standard accessors
    uint8_t DebugCube;
    uint8_t FogVisible;
    float FogStart;             // as set; the fog record holds max(Hither, FogStart)

    // Engine objects, one reference each; 0 until the first run-time redraw.
    TQ3ViewObject EngineView;
    TQ3DrawContextObject DrawContext;
    TQ3RendererObject Renderer;
    TQ3CameraObject EngineCamera;

    TQ3Point3D AppliedCameraPosition;        // camera element placement last sent
    TQ3Quaternion AppliedCameraOrientation;  // w, x, y, z
    TQ3Vector3D AppliedFloodDirection;       // unnormalised, as last sent

    int32_t InterpolationStyle;  // submitted in every pass
    int32_t BackfacingStyle;
    int32_t FillStyle;
    TQ3FogStyleData FogStyle;    // submitted while FogVisible

    TQ3ShaderObject IlluminationShader;
    TQ3GroupObject LightGroup;      // 0 ambient, 1 flood, then the listed lights' engine lights
    TQ3GroupObject DebugCubeGroup;  // made on the first pass that draws the cube
    SimpleVector<NIMBObject> Lights;  // Light3D, growth step 8, one lock per entry, nil allowed
    // Beside each entry of Lights, the engine light this view's group holds
    // for it, or 0; the group holds the reference. A light shared by several
    // views is placed by each, and a view whose entry holds an engine light
    // the Light3D has since replaced swaps it at its next update.
    SimpleVector<TQ3LightObject> PlacedLights;

    TQ3Matrix4x4 WorldToFrustum;  // fetched at each camera placement
    FrustumPlane FrustumPlanes[kPlaneCount];
    uint8_t FrustumPlanesValid;

    // Every draw context of this view is made from this record; its pane
    // holds the bounds last used.
    TQ3Win32DCDrawContextData DrawContextData;

    // The planes again in double precision, valid with FrustumPlanes: culling
    // tests against them.
    VolumePlane VolumePlanes[kPlaneCount];

    // The leaves of the last pick walk, owned; nullptr until the first pick.
    LeafTree* PickLeaves;
};
static_assert(offsetof(OrvexSpaceData, Yon) == offsetof(OrvexSpaceData, Hither) + 4 &&
                  offsetof(OrvexSpaceData, Background) % sizeof(void*) == 0 &&
                  offsetof(OrvexSpaceData, FogVisible) == offsetof(OrvexSpaceData, Wireframe) + 2,
              "settings first, in this order, with object fields pointer-aligned");

extern NIMBControlDefinition gOrvexSpaceDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gOrvexSpaceMembers;

// The unit every diagnostic of the view reports.
inline constexpr const char kViewUnit[] = "View3D";

// The control's record; nullptr for nil.
OrvexSpaceData* SpaceRecord(NIMBObject control);

// A packed 0xRRGGBB as an engine colour, each component / 255. The red term
// keeps every bit above bit 15, as the view always has.
TQ3ColorRGB ViewColor(int32_t packed);

// The clear (and fog) colour of a packed sky colour: alpha 0, then
// ViewColor's components.
TQ3ColorARGB ClearColor(int32_t packed);

// A whole-degree field of view as the camera's angle: degrees x 0.0174532925
// (pi / 180 to ten places), rounded to float32.
float FieldOfViewRadians(int32_t degrees);

// The renderer type the view's Wireframe setting asks for.
TQ3ObjectType RendererType(const OrvexSpaceData& view);

// Makes the engine view, its draw context, camera, renderer, light group
// (ambient and flood lights) and illumination shader. Run when there is no
// engine view yet.
void CreateEngineView(OrvexSpaceData& view, const NIMBRect& bounds, NIMBObject control);

// Remakes the draw context and the camera's aspect ratio when the bounds
// differ from the stored pane.
void ResizeDrawContext(OrvexSpaceData& view, const NIMBRect& bounds);

// Width over height of the bounds as the camera's aspect ratio; a control
// of no height gives 1.
float AspectRatio(const NIMBRect& bounds);

}  // namespace orvex
