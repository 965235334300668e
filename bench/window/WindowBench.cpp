// Frame cost of a shown window: a view of a million-triangle mesh at
// 1024 x 768, redrawn by a script's frame function inside the event loop
// (each round: the redraw, then the composed picture presented on the
// screen), against the same redraw of the same window never shown. Rounds
// alternate between the two in blocks, so a busy machine slows both alike.
// Prints both medians and the ratio shown / offscreen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <lua.hpp>

#include "LoadedModule.h"
#include "LuaRuntime.h"
#include "XServer.h"

namespace {

int Now(lua_State* L) {
    lua_pushnumber(L, std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
    return 1;
}

constexpr const char kScript[] = R"lua(
local W, H, GRID, BLOCKS, ROUNDS = 1024, 768, 708, 7, 5
local win = Window.new(W, H)
local view = win:AddControl("OrvexSpace", {left = 0, top = 0, width = W, height = H, SkyColor = 0x334466})
-- A gently waving sheet facing the camera: 707 x 707 x 2 = 999,698 triangles.
local mesh = Trimesh.new()
mesh.VertexCount = GRID * GRID
mesh.TriangleCount = (GRID - 1) * (GRID - 1) * 2
mesh.HasVertexNormals = true
local points, normals, triangles = mesh:VertexPositions(), mesh:VertexNormals(), mesh:Triangles()
for j = 0, GRID - 1 do
    for i = 0, GRID - 1 do
        local x, y = -5 + 10 * i / (GRID - 1), -3.8 + 7.6 * j / (GRID - 1)
        points:SetXYZ(j * GRID + i, x, y, 0.2 * math.sin(x * 2) * math.cos(y * 2))
        normals:SetXYZ(j * GRID + i, -0.4 * math.cos(x * 2) * math.cos(y * 2), 0.4 * math.sin(x * 2) * math.sin(y * 2), 1)
    end
end
normals:NormalizeAll()
local t = 0
for j = 0, GRID - 2 do
    for i = 0, GRID - 2 do
        local a = j * GRID + i
        triangles:SetABC(t, a, a + 1, a + GRID + 1)
        triangles:SetABC(t + 1, a, a + GRID + 1, a + GRID)
        t = t + 2
    end
end
mesh.Position = Vector3D.new(0, 0, -8)
view.Objects:Append(mesh)
win:Redraw()
assert(win:Picture():Pixel(W // 2, H // 2) ~= 0x334466, "the mesh is not drawn")

local offscreen, shown = {}, {}
local function Median(v) table.sort(v) return v[#v // 2 + 1] end
for _ = 1, BLOCKS do
    for _ = 1, ROUNDS do
        local start = now()
        win:Redraw()
        offscreen[#offscreen + 1] = now() - start
    end
    -- The first round of a block is not timed: it follows the offscreen ones.
    if not win.Shown then assert(win:Show("bench_window"), "cannot show the window") end
    local rounds = 0
    Host.Run{frame = function(seconds)
        if rounds > 1 then shown[#shown + 1] = seconds end
        rounds = rounds + 1
        if rounds > ROUNDS + 1 then return false end
        win:Redraw()
    end}
end
local a, b = Median(shown), Median(offscreen)
print(string.format("redraw shown in the window: %.1f ms a frame", a * 1000))
print(string.format("the same redraw offscreen:  %.1f ms a frame", b * 1000))
print(string.format("shown / offscreen: %.3fx", a / b))
win:Close()
)lua";

}  // namespace

int main() {
    std::unique_ptr<orvex::testing::XServer> server;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        server = std::make_unique<orvex::testing::XServer>();
        std::string error;
        if (!server->Start(&error)) {
            std::fprintf(stderr, "no display and no Xvfb: %s\n", error.c_str());
            return 1;
        }
        ::setenv("DISPLAY", server->Display().c_str(), 1);
    }
    if (!benchcommon::LoadedModule()) return 1;
    std::string error;
    bool ok;
    {
        orvex::host::LuaRuntime runtime;
        lua_register(runtime.State(), "now", &Now);
        ok = runtime.RunString(kScript, "=bench_window", &error);
    }
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    return ok ? 0 : 1;
}
