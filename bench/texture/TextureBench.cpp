// Redraws of an OrvexSpace control (win:Redraw(), as a script asks for one)
// showing squares textured with big pictures that never change, against the
// same redraws with the squares untextured, in one run: one 4096 x 4096
// picture, then sixteen of 1024 x 1024, in a 64 x 64 view. Textures are
// decoded and uploaded once, so the ratio stays near 1.
#include <chrono>
#include <cstdio>
#include <string>

#include <lua.hpp>

#include "LuaRuntime.h"
#include "../common/LoadedModule.h"

namespace {

const char* const kScene = R"lua(
-- count squares side by side at depth -20, each of its own Trimesh; with
-- side > 0, each has a material textured with a side x side picture.
function Scene(count, side)
    local win = Window.new(64, 64)
    local space = win:AddControl("OrvexSpace", {width = 64, height = 64})
    for i = 0, count - 1 do
        local mesh = Trimesh.new()
        mesh.VertexCount = 4
        mesh.TriangleCount = 2
        mesh.HasVertexUVs = true
        local p, uv = mesh:VertexPositions(), mesh:VertexUVs()
        local h, x = 4 / count, -4 + (2 * i + 1) * 4 / count
        p:SetXYZ(0, x - h, -h, 0) p:SetXYZ(1, x + h, -h, 0) p:SetXYZ(2, x + h, h, 0) p:SetXYZ(3, x - h, h, 0)
        uv:SetUV(0, 0, 0) uv:SetUV(1, 1, 0) uv:SetUV(2, 1, 1) uv:SetUV(3, 0, 1)
        local t = mesh:Triangles()
        t:SetABC(0, 0, 1, 2) t:SetABC(1, 0, 2, 3)
        local material = Material.new()
        if side > 0 then
            local picture = Picture.new(side, side)
            picture:SetPixel(i % side, 0, 0xFF8000)
            material.Texture = picture
        end
        mesh.Material = material
        mesh.Position = Vector3D.new(0, 0, -20)
        space.Objects:Append(mesh)
    end
    win:Redraw()   -- the first redraw makes the view and uploads the textures
    return win
end
-- Median milliseconds of a redraw of each window, taking turns.
function Compare(count, side)
    local textured, plain = Scene(count, side), Scene(count, 0)
    local times = {textured = {}, plain = {}}
    for round = 1, 31 do
        for name, win in pairs({textured = textured, plain = plain}) do
            local start = WallMilliseconds()
            win:Redraw()
            table.insert(times[name], WallMilliseconds() - start)
        end
    end
    for _, list in pairs(times) do table.sort(list) end
    return times.textured[16], times.plain[16]
end
)lua";

int WallMilliseconds(lua_State* L) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    lua_pushnumber(L, std::chrono::duration<double, std::milli>(now).count());
    return 1;
}

bool Compare(orvex::host::LuaRuntime& lua, const char* name, int count, int side, bool targeted = false) {
    std::string error;
    const std::string run = "textured, plain = Compare(" + std::to_string(count) + ", " + std::to_string(side) + ")";
    if (!lua.RunString(run, "compare", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    lua_State* L = lua.State();
    lua_getglobal(L, "textured");
    lua_getglobal(L, "plain");
    const double textured = lua_tonumber(L, -2), plain = lua_tonumber(L, -1);
    lua_pop(L, 2);
    const double ratio = textured / plain;
    std::printf("redraw, %-28s %8.3f ms / untextured %8.3f ms = %5.2fx%s\n", name, textured, plain, ratio,
                targeted ? " (target <= 1.2x)" : " (no target)");
    lua.Collect();
    return ratio <= 1.2;
}

}  // namespace

int main() {
    if (benchcommon::LoadedModule() == nullptr) return 1;
    orvex::host::LuaRuntime lua;
    lua_register(lua.State(), "WallMilliseconds", WallMilliseconds);
    std::string error;
    if (!lua.RunString(kScene, "scene", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The target is one big unchanged texture; many textures cost the
    // rasteriser's textured shading and a bind per draw, shown beside it.
    const bool met = Compare(lua, "one 4096 x 4096 texture", 1, 4096, true);
    Compare(lua, "16 textures of 1024 x 1024", 16, 1024);
    // What texturing itself costs the rasteriser, whatever the size: the
    // part of the line above no upload can remove.
    Compare(lua, "16 textures of 1 x 1", 16, 1);
    std::printf("target: %s\n", met ? "met" : "missed");
    return 0;
}
