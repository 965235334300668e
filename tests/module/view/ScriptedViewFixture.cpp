/*
 * Adds helpers for light and picking scripts to the Lua runtime that the base fixture creates.
 * Engine.Lights is a C function that walks the view's light group and turns each light into a Lua
 * table, while Box and Scene are Lua source run once as a prelude. They live in the globals of
 * that one runtime, so a test that calls Start again gets a runtime without them.
 */
#include "ScriptedViewFixture.h"

#include <lua.hpp>

#include "Q3Engine.h"

namespace orvex::view_test {
namespace {

TQ3Object HandleArg(lua_State* L, int index) { return static_cast<TQ3Object>(luaL_checkinteger(L, index)); }

// Expects the target table on top of the stack and leaves it there; the pushed value sits above
// it, hence index -2.
void SetNumber(lua_State* L, const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void SetXYZ(lua_State* L, float x, float y, float z) {
    SetNumber(L, "x", x);
    SetNumber(L, "y", y);
    SetNumber(L, "z", z);
}

// Pushes the table of one light.
void PushLight(lua_State* L, TQ3LightObject light) {
    lua_newtable(L);
    lua_pushinteger(L, light);
    lua_setfield(L, -2, "id");
    TQ3LightData data{};
    Q3Light_GetData(light, &data);
    lua_pushboolean(L, data.isOn == kQ3True);
    lua_setfield(L, -2, "on");
    SetNumber(L, "brightness", data.brightness);
    SetNumber(L, "r", data.color.r);
    SetNumber(L, "g", data.color.g);
    SetNumber(L, "b", data.color.b);
    // A type with no case below stays "other", and its table gets no x, y or z.
    const char* kind = "other";
    switch (Q3Light_GetType(light)) {
    case kQ3LightTypeAmbient: kind = "ambient"; break;
    case kQ3LightTypeDirectional: {
        kind = "directional";
        TQ3Vector3D d{};
        Q3DirectionalLight_GetDirection(light, &d);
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
    if (Q3View_GetLightGroup(HandleArg(L, 1), &group) != kQ3Success || group == 0)
        return luaL_error(L, "the view has no light group");
    lua_newtable(L);
    int n = 0;
    TQ3GroupPosition position = 0;
    Q3Group_GetFirstPosition(group, &position);
    while (position != 0) {
        TQ3Object light = 0;
        if (Q3Group_GetPositionObject(group, position, &light) == kQ3Success) {
            PushLight(L, light);
            // Pops the light's table. The count grows only for positions that gave an object, so
            // the list runs 1, 2, 3 without holes.
            lua_rawseti(L, -2, ++n);
            // The position handed out a reference of its own; kept, it would fail the live object
            // count in TearDown.
            Q3Object_Dispose(light);
        }
        Q3Group_GetNextPosition(group, &position);
    }
    Q3Object_Dispose(group);
    return 1;
}

// Box puts its corner at minus half the edge: edge 2 gives corner (-1, -1, -1) and sides of 2, so
// it spans -1 to 1 on each axis.
constexpr const char* kPrelude = R"lua(
function Box(edge, x, y, z, color)
  local h = edge / 2
  local box = string.format("Box ( 0 %g 0  0 0 %g  %g 0 0  %g %g %g )", edge, edge, edge, -h, -h, -h)
  if color then
    box = string.format("Container ( %s Container ( AttributeSet ( ) DiffuseColor ( %g %g %g ) ) )",
                        box, color[1], color[2], color[3])
  end
  local object = Object3D.new()
  object:AddShapeFromString("3DMetafile ( 1 6 Normal tableofcontents0> )\n" .. box .. "\n")
  object.Position = Vector3D.new(x or 0, y or 0, z or 0)
  return object
end

function Scene(width, height)
  local win = Window.new(width, height)
  return win, win:AddControl("OrvexSpace", {left = 0, top = 0, width = width, height = height})
end
)lua";

}  // namespace

void ScriptedViewTest::SetUp() {
    ViewTest::SetUp();
    lua_State* L = runtime_->State();
    lua_getglobal(L, "Engine");
    lua_pushcfunction(L, &Lights);
    lua_setfield(L, -2, "Lights");
    lua_pop(L, 1);
    // A prelude that does not run fails here, before the test's body starts.
    ASSERT_EQ(Run(kPrelude), "");
}

}  // namespace orvex::view_test
