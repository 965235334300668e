// Directions of any magnitude reach the engine as unit vectors: a script's
// light or flood direction far beyond 1e19, or far below 1e-19, points the
// same way as one of length 1, when it is first sent and when it changes.
#include "ScriptedViewFixture.h"

namespace orvex::view_test {
namespace {

using LightDirectionsTest = ScriptedViewTest;

TEST_F(LightDirectionsTest, LargeAndTinyDirectionsAreNormalised) {
    EXPECT_EQ(Run(R"lua(
        local function Unit(light, x, y, z)
          return light.kind == "directional" and Near(light.x, x) and Near(light.y, y) and Near(light.z, z)
        end
        for _, m in ipairs({2e19, 3e38, 1e-25, 1e-40}) do
          local win, view = Scene(16, 16)
          local light = Light3D.new()
          light.Direction = Vector3D.new(0, 0, -m)
          view:AddLight(light)
          view.FloodDirection = Vector3D.new(m, 0, 0)
          win:Redraw()
          local lights = Engine.Lights(view:ViewHandle())
          assert(Unit(lights[2], 1, 0, 0), "flood made from " .. m)
          assert(Unit(lights[3], 0, 0, -1), "light made from " .. m)
          light.Direction.Y = m
          view.FloodDirection.Z = -m
          win:Redraw()
          lights = Engine.Lights(view:ViewHandle())
          local h = math.sqrt(0.5)
          assert(Unit(lights[2], h, 0, -h), "flood changed to " .. m)
          assert(Unit(lights[3], 0, h, -h), "light changed to " .. m)
          win:Close()
        end
    )lua"),
              "");
}

}  // namespace
}  // namespace orvex::view_test
