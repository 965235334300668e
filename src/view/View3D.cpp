// OrvexSpace: the control's definition and its lifecycle. The rows of every
// part of the view stand here, pointing at the functions of their units.
#include "view/View3D.h"

#include "plugin/DefinitionRows.h"
#include "plugin/HostServices.h"
#include "plugin/OrvexUtil.h"
#include "view/ViewCapture.h"
#include "view/ViewLights.h"
#include "view/ViewPicking.h"
#include "view/ViewPlaceholder.h"
#include "view/ViewRedraw.h"
#include "view/ViewSettings.h"

namespace orvex {
namespace {

void Construct(NIMBObject) {}

void Open(NIMBObject) {}

void Close(NIMBObject) {}

// A row with STD names a ViewData field by its offset. FieldOfView, SkyColor and Wireframe read
// that way but write through a setter of their own.
#define STD NIMB_STANDARD_ACCESSOR
constexpr const char* kInitial = "Initial State";
constexpr const char* kRuntime = "Runtime State";

// The number after the two accessors is either a field offset or a parameter for the row's own
// functions. The ambient and flood rows share the same brightness and colour functions and differ
// only in the position passed there, so a swapped constant would reach the wrong light. LightCount
// gives no setter.
NIMBPropertyDefinition gProperties[] = {
    {kInitial, "Hither", "Integer", 0, FunctionWord(&GetHither), FunctionWord(&SetHither), 0, {}},
    {kInitial, "Yon", "Integer", 0, FunctionWord(&GetYon), FunctionWord(&SetYon), 0, {}},
    {kInitial, "FieldOfView", "Integer", 0, STD, FunctionWord(&SetFieldOfView), offsetof(ViewData, FieldOfView), {}},
    {kInitial, "SkyColor", "Color", 0, STD, FunctionWord(&SetSkyColor), offsetof(ViewData, SkyColor), {}},
    {kInitial, "AmbientLight", "Integer", 0, FunctionWord(&GetLightBrightness), FunctionWord(&SetLightBrightness),
     kAmbientLightPosition, {}},
    {kInitial, "AmbientColor", "Color", 0, FunctionWord(&GetLightColor), FunctionWord(&SetLightColor),
     kAmbientLightPosition, {}},
    {kInitial, "FloodLight", "Integer", 0, FunctionWord(&GetLightBrightness), FunctionWord(&SetLightBrightness),
     kFloodLightPosition, {}},
    {kInitial, "FloodColor", "Color", 0, FunctionWord(&GetLightColor), FunctionWord(&SetLightColor),
     kFloodLightPosition, {}},
    {kInitial, "FloodDirection", "Vector3D", 2, STD, STD, offsetof(ViewData, FloodDirection), {}},
    {kInitial, "FogVisible", "Boolean", 0, STD, STD, offsetof(ViewData, FogVisible), {}},
    {kInitial, "FogStart", "Integer", 0, FunctionWord(&GetFogStart), FunctionWord(&SetFogStart), 0, {}},
    {kInitial, "Wireframe", "Boolean", 0, STD, FunctionWord(&SetWireframe), offsetof(ViewData, Wireframe), {}},
    {kInitial, "DebugCube", "Boolean", 0, STD, STD, offsetof(ViewData, DebugCube), {}},
    {kRuntime, "Background", "Object3D", 2, STD, STD, offsetof(ViewData, Background), {}},
    {kRuntime, "Camera", "Object3D", 2, STD, STD, offsetof(ViewData, Camera), {}},
    {kRuntime, "Objects", "Group3D", 2, STD, STD, offsetof(ViewData, Objects), {}},
    {kRuntime, "LightCount", "Integer", 2, FunctionWord(&GetLightCount), nullptr, 0, {}},
};
#undef STD

// Each signature text must agree with the function beside it. RemoveLight and GetPicture are
// overloaded, with a separate function for each form, and Light has a second function so that a
// script can assign to an index.
NIMBMethodDefinition gMethods[] = {
    {FunctionWord(&FindObject), nullptr, "FindObject(X as Integer, Y as Integer) as Object3D", 0},
    {FunctionWord(&FindPoint), nullptr, "FindPoint(X as Integer, Y as Integer) as Vector3D", 0},
    {FunctionWord(&UpdateView), nullptr, "Update", 0},
    {FunctionWord(&AddLight), nullptr, "AddLight(light as Light3D)", 0},
    {FunctionWord(&RemoveLightAt), nullptr, "RemoveLight(index as Integer)", 0},
    {FunctionWord(&RemoveLight), nullptr, "RemoveLight(light as Light3D)", 0},
    {FunctionWord(&GetLight), FunctionWord(&SetLight), "Light(index as Integer) As Light3D", 0},
    {FunctionWord(&ViewHandle), nullptr, "ViewHandle() As Integer", 0},
    {FunctionWord(&GetPicture), nullptr, "GetPicture as Picture", 0},
    {FunctionWord(&GetPictureSized), nullptr,
     "GetPicture(width as Integer, height as Integer, depth as Integer) as Picture", 0},
};

// A slot is known by its position alone, so the null entries must stay: dropping one of the three
// before Open would move it from 9 to 8.
NIMBControlBehaviour gBehaviour = {{
    FunctionWord(&Construct),         // 0 constructor
    nullptr,                          // 1 destructor: close releases everything
    FunctionWord(&RedrawView),        // 2
    FunctionWord(&ViewMouseDown),     // 3
    FunctionWord(&ViewMouseDrag),     // 4
    FunctionWord(&ViewMouseUp),       // 5
    nullptr, nullptr, nullptr,
    FunctionWord(&Open),              // 9
    FunctionWord(&Close),             // 10
    nullptr,
    FunctionWord(&DrawViewOffscreen), // 12
}};

}  // namespace

// The property and method counts come from the arrays, so a new row is counted by itself. The
// event count is written out and must match the size of gViewEvents.
NIMBControlDefinition gOrvexSpaceDefinition = {
    NIMB_PLUGIN_VERSION, "OrvexSpace", sizeof(ViewData), 8, 128, 129, 256, 256,
    gProperties, RowCount(gProperties), gMethods, RowCount(gMethods), gViewEvents, 3, &gBehaviour, 0, {},
};

ViewData* ViewRecord(NIMBObject control) { return InstanceData<ViewData>(control, gOrvexSpaceDefinition); }

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7, each scaled to 0..1: 0xFF8000 gives
// 1, about 0.502 and 0. Red is taken by the shift alone, so the top byte has to be zero for it to
// stay in that range.
TQ3ColorRGB ViewColor(int32_t packed) {
    return TQ3ColorRGB{static_cast<float>(packed >> 16) / 255.0f, static_cast<float>((packed >> 8) & 255) / 255.0f,
                       static_cast<float>(packed & 255) / 255.0f};
}

// Width over height, converted to float before dividing: 400 by 300 gives about 1.333, where
// integer division would give 1. A zero height answers 1 instead of dividing by zero.
float AspectRatio(const NIMBRect& bounds) {
    const int32_t height = bounds.bottom - bounds.top;
    if (height == 0) return 1.0f;
    return static_cast<float>(bounds.right - bounds.left) / static_cast<float>(height);
}

void CreateEngineView(ViewData&, const NIMBRect&, NIMBObject) {}

void ResizeDrawContext(ViewData&, const NIMBRect&) {}

}  // namespace orvex
