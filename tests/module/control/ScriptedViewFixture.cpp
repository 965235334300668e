/*
 * Loads the Lua helpers Box and Scene into the runtime before a test body runs, so that scripts
 * can call them as globals.
 */
#include "ScriptedViewFixture.h"

namespace orvex::view_test {
namespace {

// The box starts at minus half the edge, from -2 to 2 for an edge of 4, so Position moves its
// centre.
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
    // The base goes first, since Run needs a runtime.
    ViewTest::SetUp();
    ASSERT_EQ(Run(kPrelude), "");
}

}  // namespace orvex::view_test
