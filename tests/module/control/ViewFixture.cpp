/*
 * Sets up a host, the loaded module and a Lua runtime for a test, and checks at the end that
 * nothing was left alive. Start builds the three in that order, then installs the global table
 * Engine and the script helpers; Run executes a script and hands back its error text. The Engine
 * functions take a view handle from a script and read or change the engine objects behind it
 * directly, so a test can compare them with the module's properties. The getters add a reference,
 * which has to be disposed of again, or the live count in TearDown fails the test.
 */
#include "ViewFixture.h"

#include <algorithm>
#include <lua.hpp>

#include "Q3Engine.h"

namespace orvex::view_test {
namespace {

// Scripts hold a view as the plain integer ViewHandle gives them; an argument that is no integer
// raises a Lua error here.
TQ3ViewObject ViewArg(lua_State* L) { return static_cast<TQ3ViewObject>(luaL_checkinteger(L, 1)); }

// The view's camera as a new reference (0 when it has none).
TQ3CameraObject CameraOf(TQ3ViewObject view) {
    TQ3CameraObject camera = 0;
    Q3View_GetCamera(view, &camera);
    return camera;
}

void PushNumbers(lua_State* L, std::initializer_list<float> values) {
    for (float v : values) lua_pushnumber(L, v);
}

void SetField(lua_State* L, const char* name, double value) {
    // Pushing the value moves the table from the top of the stack to -2, where lua_setfield
    // expects it; the call pops the value, leaving the table on top for the next field.
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

int Running(lua_State* L) {
    lua_pushboolean(L, Q3IsInitialized() == kQ3True);
    return 1;
}

int LiveObjects(lua_State* L) {
    lua_pushinteger(L, Q3Object_GetLiveCount());
    return 1;
}

int Placement(lua_State* L) {
    TQ3CameraObject camera = CameraOf(ViewArg(L));
    TQ3CameraPlacement p{};
    const bool ok = Q3Camera_GetPlacement(camera, &p) == kQ3Success;
    // The reference goes before the error is raised, because luaL_error does not return and
    // nothing after it would run.
    if (camera != 0) Q3Object_Dispose(camera);
    if (!ok) return luaL_error(L, "the view has no camera");
    PushNumbers(L, {p.cameraLocation.x, p.cameraLocation.y, p.cameraLocation.z, p.pointOfInterest.x,
                    p.pointOfInterest.y, p.pointOfInterest.z, p.upVector.x, p.upVector.y, p.upVector.z});
    // Nine results in the order location, point of interest, up vector, the same order
    // SetPlacement takes after the view.
    return 9;
}

int SetPlacement(lua_State* L) {
    float v[9];
    // The numbers are arguments 2 to 10, after the view. They are read before the camera is
    // fetched: a bad argument leaves through a Lua error, and a reference already held would then
    // stay alive.
    for (int i = 0; i < 9; ++i) v[i] = static_cast<float>(luaL_checknumber(L, i + 2));
    const TQ3CameraPlacement p{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
    TQ3CameraObject camera = CameraOf(ViewArg(L));
    const bool ok = Q3Camera_SetPlacement(camera, &p) == kQ3Success;
    if (camera != 0) Q3Object_Dispose(camera);
    if (!ok) return luaL_error(L, "the view has no camera");
    return 0;
}

int Camera(lua_State* L) {
    TQ3CameraObject camera = CameraOf(ViewArg(L));
    TQ3ViewAngleAspectCameraData data{};
    const bool ok = Q3ViewAngleAspectCamera_GetData(camera, &data) == kQ3Success;
    if (camera != 0) Q3Object_Dispose(camera);
    if (!ok) return luaL_error(L, "the view has no view-angle-aspect camera");
    lua_createtable(L, 0, 4);
    SetField(L, "hither", data.cameraData.range.hither);
    SetField(L, "yon", data.cameraData.range.yon);
    SetField(L, "fov", data.fov);
    SetField(L, "aspect", data.aspectRatioXToY);
    return 1;
}

int ClearColor(lua_State* L) {
    TQ3DrawContextObject context = 0;
    Q3View_GetDrawContext(ViewArg(L), &context);
    TQ3ColorARGB c{};
    const bool ok = Q3DrawContext_GetClearImageColor(context, &c) == kQ3Success;
    if (context != 0) Q3Object_Dispose(context);
    if (!ok) return luaL_error(L, "the view has no draw context");
    // Alpha comes first, so a script receives a, r, g, b.
    PushNumbers(L, {c.a, c.r, c.g, c.b});
    return 4;
}

int DrawContext(lua_State* L) {
    TQ3DrawContextObject context = 0;
    Q3View_GetDrawContext(ViewArg(L), &context);
    // The handle is pushed after its reference has been given back, so a script gets a number to
    // compare, not a share in the object's life.
    if (context != 0) Q3Object_Dispose(context);
    lua_pushinteger(L, context);
    return 1;
}

int Renderer(lua_State* L) {
    TQ3RendererObject renderer = 0;
    Q3View_GetRenderer(ViewArg(L), &renderer);
    const TQ3ObjectType type = Q3Renderer_GetType(renderer);
    if (renderer != 0) Q3Object_Dispose(renderer);
    if (type == kQ3RendererTypeInteractive) lua_pushstring(L, "ctwn");
    else if (type == kQ3RendererTypeWireFrame) lua_pushstring(L, "wrfr");
    else lua_pushnil(L);
    return 1;
}

int Retraverse(lua_State* L) {
    const lua_Integer n = luaL_checkinteger(L, 2);
    // A negative count, such as the -1 of the picking tests, stands for requests that do not run
    // out; converted directly it would become a huge unsigned number instead.
    const TQ3Uns32 count = n < 0 ? kQ3RetraverseAlways : static_cast<TQ3Uns32>(n);
    if (Q3View_SetRetraverseRequests(ViewArg(L), count) != kQ3Success) return luaL_error(L, "not a view");
    return 0;
}

void SetXYZ(lua_State* L, float x, float y, float z) {
    SetField(L, "x", x);
    SetField(L, "y", y);
    SetField(L, "z", z);
}

// Pushes the table of one light.
void PushLight(lua_State* L, TQ3LightObject light) {
    // The table stays on top of the stack throughout, and the caller stores it. Fields that belong
    // to one kind of light, such as x, y, z or attenuation, are absent from the tables of the
    // others, so a script reads nil there.
    lua_newtable(L);
    lua_pushinteger(L, light);
    lua_setfield(L, -2, "id");
    TQ3LightData data{};
    Q3Light_GetData(light, &data);
    lua_pushboolean(L, data.isOn == kQ3True);
    lua_setfield(L, -2, "on");
    SetField(L, "brightness", data.brightness);
    SetField(L, "r", data.color.r);
    SetField(L, "g", data.color.g);
    SetField(L, "b", data.color.b);
    const char* kind = "other";
    switch (Q3Light_GetType(light)) {
    case kQ3LightTypeAmbient: kind = "ambient"; break;
    case kQ3LightTypeDirectional: {
        kind = "directional";
        TQ3Vector3D d{};
        Q3DirectionalLight_GetDirection(light, &d);
        // For a directional light x, y, z hold its direction; for a point light the same fields
        // hold its location.
        SetXYZ(L, d.x, d.y, d.z);
        break;
    }
    case kQ3LightTypePoint: {
        kind = "point";
        TQ3Point3D p{};
        Q3PointLight_GetLocation(light, &p);
        SetXYZ(L, p.x, p.y, p.z);
        TQ3AttenuationType attenuation = kQ3AttenuationTypeNone;
        Q3PointLight_GetAttenuation(light, &attenuation);
        lua_pushinteger(L, attenuation);
        lua_setfield(L, -2, "attenuation");
        break;
    }
    default: break;
    }
    lua_pushstring(L, kind);
    lua_setfield(L, -2, "kind");
}

int Lights(lua_State* L) {
    TQ3GroupObject group = 0;
    if (Q3View_GetLightGroup(ViewArg(L), &group) != kQ3Success || group == 0)
        return luaL_error(L, "the view has no light group");
    lua_newtable(L);
    int n = 0;
    TQ3GroupPosition position = 0;
    Q3Group_GetFirstPosition(group, &position);
    while (position != 0) {
        TQ3Object light = 0;
        if (Q3Group_GetPositionObject(group, position, &light) == kQ3Success) {
            PushLight(L, light);
            // The index grows only when a light was read, so the list has no gaps and Lua's length
            // operator gives the number of lights.
            lua_rawseti(L, -2, ++n);
            Q3Object_Dispose(light);
        }
        // This stands outside the condition so that a position whose object cannot be read is
        // passed over instead of being tried forever; position 0 ends the loop.
        Q3Group_GetNextPosition(group, &position);
    }
    Q3Object_Dispose(group);
    return 1;
}

void InstallEngine(lua_State* L) {
    const luaL_Reg functions[] = {{"Running", &Running},
                                  {"LiveObjects", &LiveObjects},
                                  {"Placement", &Placement},
                                  {"SetPlacement", &SetPlacement},
                                  {"Camera", &Camera},
                                  {"ClearColor", &ClearColor},
                                  {"DrawContext", &DrawContext},
                                  {"Renderer", &Renderer},
                                  {"Retraverse", &Retraverse},
                                  {"Lights", &Lights},
                                  {nullptr, nullptr}};
    // luaL_newlib is a macro that sizes the table from the array itself, so functions must remain
    // an array and not become a pointer.
    luaL_newlib(L, functions);
    lua_setglobal(L, "Engine");
}

// ColorNear allows a difference of 1 in each channel unless told otherwise, which absorbs
// rounding: 0xC8C8FF splits into 200, 200, 255 and 199 still passes for 200. CountColor uses that
// same tolerance along one row. UnlitBox turns 0xFF0000 into the diffuse colour 1, 0, 0 and sets
// NullShader, so tests can look for the exact colour without reckoning with light.
const char* const kHelpers = R"lua(
function ClassOf(object) return tostring(object):match("^(%w+):") end
function Channels(c) return (c >> 16) & 255, (c >> 8) & 255, c & 255 end
function Near(a, b, tolerance) return math.abs(a - b) <= (tolerance or 1e-5) end
function ColorNear(pixel, expected, tolerance)
    local r, g, b = Channels(pixel)
    local er, eg, eb = Channels(expected)
    return Near(r, er, tolerance or 1) and Near(g, eg, tolerance or 1) and Near(b, eb, tolerance or 1)
end
function CountColor(pic, y, color)
    local n = 0
    for x = 0, pic.Width - 1 do if ColorNear(pic:Pixel(x, y), color) then n = n + 1 end end
    return n
end
function UnlitBox(edge, color, x, y, z)
    local h = edge / 2
    local r, g, b = Channels(color)
    local object = Object3D.new()
    object:AddShapeFromString(string.format(
        "3DMetafile ( 1 6 Normal tableofcontents0> )\n" ..
        "Container ( Box ( 0 %g 0  0 0 %g  %g 0 0  %g %g %g )\n" ..
        "  Container ( AttributeSet ( ) DiffuseColor ( %g %g %g ) ) )\n",
        edge, edge, edge, -h, -h, -h, r / 255, g / 255, b / 255))
    object.NullShader = true
    object.Position = Vector3D.new(x or 0, y or 0, z or 0)
    return object
end
)lua";

}  // namespace

void ViewTest::Start(bool runtime) {
    // An earlier runtime has to go while its host is still there, as closing it also closes
    // windows and releases values; this matters when a test calls Start again.
    runtime_.reset();
    host::HostOptions options;
    options.runtime = runtime;
    host_ = &host::Host::Reset(options);
    std::string error;
    ASSERT_TRUE(host_->Load(ORVEX_MODULE_PATH, &error)) << error;
    host::LuaOptions luaOptions;
    // Design mode is the opposite of the runtime mode given to the host, so the two options cannot
    // disagree.
    luaOptions.design = !runtime;
    runtime_ = std::make_unique<host::LuaRuntime>(luaOptions);
    InstallEngine(runtime_->State());
    ASSERT_EQ(Run(kHelpers), "");
}

std::string ViewTest::Run(const std::string& code) {
    std::string error;
    // An empty string means success, which lets tests compare with \"\" and see the Lua message on
    // failure. The leading = makes Lua show the chunk name as it stands, without quoting the
    // source.
    return runtime_->RunString(code, "=test", &error) ? "" : error;
}

void ViewTest::TearDown() {
    // When the module fails to load, Start returns before it makes a runtime, and TearDown still
    // runs.
    if (runtime_) {
        for (const std::string& line : runtime_->DebugLines())
            if (std::find(expectedLines_.begin(), expectedLines_.end(), line) == expectedLines_.end())
                ADD_FAILURE() << "debugger output: " << line;
    }
    runtime_.reset();  // closes the windows left open and collects every value
    // The counts are taken after the runtime has gone, since until then live script values would
    // rightly hold instances and engine objects.
    EXPECT_EQ(host_->LiveInstanceCount(), 0u) << "instances left alive";
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u) << "engine objects left alive";
    EXPECT_FALSE(Q3IsInitialized()) << "the engine still runs after its last user went";
    host::Host::Reset();
}

}  // namespace orvex::view_test
