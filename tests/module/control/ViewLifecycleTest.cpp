// The control from open to close: what open makes, the engine view the first
// redraw makes, the draw context and aspect ratio following the control's
// size, what close releases, and the design environment, where none of it
// happens.
#include "Q3Engine.h"
#include "ViewFixture.h"

namespace orvex::view_test {
namespace {

// The half turn about +y is the quaternion W = cos 90° = 0, Y = sin 90° = 1, and it is what makes
// an unmoved camera look along -z once the engine view exists. Open already counts as a user of
// the engine, while the view itself waits for the first redraw, so Engine.Running() is true
// although ViewHandle() is still 0.
TEST_F(ViewTest, OpenMakesCameraSceneAndFloodDirectionButNoEngineView) {
    // The expected flood components are read back out of a Vector3D, so they pass through the same
    // storage as the actual ones and exact equality holds whatever rounding that storage applies.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(120, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100})
        local camera = space.Camera
        assert(ClassOf(camera) == "Element3D")
        local p, q = camera.Position, camera.Orientation
        assert(p.X == 0 and p.Y == 0 and p.Z == 0)
        assert(Near(q.W, 0) and Near(q.X, 0) and Near(q.Y, 1) and Near(q.Z, 0), "half a turn about +y")
        assert(ClassOf(space.Objects) == "Group3D" and space.Objects:Count() == 0)
        local d = space.FloodDirection
        assert(d.X == Vector3D.new(0.18, 0, 0).X and d.Y == Vector3D.new(0, -0.8, 0).Y and
               d.Z == Vector3D.new(0, 0, 0.22).Z)
        assert(space:ViewHandle() == 0, "no engine view before the first redraw")
        assert(Engine.Running(), "an open view is an engine user")
    )lua"), "");
}

// The camera the view makes is a plain element: a script puts it back as it
// read it, or stands any other element in its place; a non-element is refused.
TEST_F(ViewTest, AnyElementStandsAsTheCameraAndTheViewsOwnCanBePutBack) {
    // The view's own camera comes last in the loop, so the refused assignment that follows can be
    // checked to have left it in place. Only the location is compared, because a fresh Element3D
    // or Object3D need not carry the half turn of the view's own camera.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100})
        local own = space.Camera
        space.Camera = own
        assert(space.Camera == own and ClassOf(own) == "Element3D")
        win:Redraw()
        for _, camera in ipairs({Element3D.new(), Object3D.new(), own}) do
          space.Camera = camera
          camera.Position = Vector3D.new(0, 0, 7)
          win:Redraw()
          local lx, ly, lz = Engine.Placement(space:ViewHandle())
          assert(space.Camera == camera and lx == 0 and ly == 0 and lz == 7, ClassOf(camera))
        end
        local ok, message = pcall(function() space.Camera = Vector3D.new(1, 2, 3) end)
        assert(not ok and message:find("bad value for property 'Camera'"), message)
        assert(space.Camera == own)
    )lua"), "");
}

// Open fills in a default flood direction when the designer gave none. The vector here differs
// from that default in all three components, so an overwrite could not go unnoticed.
TEST_F(ViewTest, ADesignersFloodDirectionIsKeptAtOpen) {
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local d = Vector3D.new(0, 0, -1)
        local space = win:AddControl("OrvexSpace", {FloodDirection = d})
        assert(space.FloodDirection == d)
    )lua"), "");
}

// Asking for the handle before the redraw must not count as having placed the camera, or the first
// redraw would find nothing moved and leave the engine's camera where it was made.
TEST_F(ViewTest, FirstRedrawMakesTheViewAndPlacesTheCameraLookingAlongMinusZ) {
    // The point of interest lies one unit ahead of the location, hence z = -1 from the origin. The
    // default field of view is 50 degrees, about 0.873 in the engine's radians, and the default
    // sky 0xC8C8FF gives 200 / 255 for red and green and exactly 1 for blue.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100})
        assert(space:ViewHandle() == 0, "places nothing yet, so the first redraw still does")
        win:Redraw()
        local h = space:ViewHandle()
        assert(h ~= 0)
        local lx, ly, lz, px, py, pz, ux, uy, uz = Engine.Placement(h)
        assert(lx == 0 and ly == 0 and lz == 0)
        assert(Near(px, 0) and Near(py, 0) and Near(pz, -1), "looking along -z")
        assert(Near(ux, 0) and Near(uy, 1) and Near(uz, 0), "+y up")
        local c = Engine.Camera(h)
        assert(c.hither == 5 and c.yon == 5000 and c.aspect == 1)
        assert(Near(c.fov, 50 * 0.0174532925))
        assert(Engine.Renderer(h) == "ctwn")
        local a, r, g, b = Engine.ClearColor(h)
        assert(a == 0 and Near(r, 200 / 255) and Near(g, 200 / 255) and b == 1)
    )lua"), "");
}

// The expected debugger line is matched by its exact text, so the error number and the place named
// in it must agree with what the module writes.
TEST_F(ViewTest, DrawContextAndAspectRatioFollowTheControlsSize) {
    // A control without height cannot be drawn: the engine refuses the
    // rendering, which the view reports and survives.
    ExpectDebugLine("Quesa Error: " + std::to_string(kQ3ErrorNoDrawContext) + " in View3D:662");
    // Pixel (400, 200) lies inside the new rectangle, which starts at (20, 20) and is 400 by 200,
    // but far outside the old one, so it shows the sky only if the drawing followed the new
    // bounds. The aspect ratio is width over height, 400 / 200 = 2, and falls back to 1 at height
    // 0, where the division has no answer.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(500, 300)
        local space = win:AddControl("OrvexSpace", {left = 10, top = 10, width = 100, height = 100})
        win:Redraw()
        local h = space:ViewHandle()
        local context = Engine.DrawContext(h)
        win:Redraw()
        assert(Engine.DrawContext(h) == context, "unchanged bounds keep the draw context")
        win:SetBounds(space, 20, 20, 400, 200)
        win:Redraw()
        assert(Engine.DrawContext(h) ~= context, "new bounds, new draw context")
        assert(Engine.Camera(h).aspect == 2)
        assert(win:Picture():Pixel(400, 200) == 0xC8C8FF, "drawn at the new size")
        win:SetBounds(space, 20, 20, 400, 0)
        win:Redraw()
        assert(Engine.Camera(h).aspect == 1, "a control of no height")
    )lua"), "");
}

// The script's reference to the control outlives the window, so after the close its properties
// must read nil and its methods must do nothing instead of reaching for a view that is gone.
TEST_F(ViewTest, CloseReleasesEverythingEvenWithABackgroundSet) {
    // Both boxes are held by no script variable. Once close has cleared the properties, the
    // collection can take them, and it runs before the engine check so that no leftover script
    // object blurs the answer.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        space.Background = UnlitBox(10, 0x00FF00, 0, 0, 0)
        space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
        win:Redraw()
        win:Close()
        assert(space.Background == nil and space.Camera == nil and space.Objects == nil and
               space.FloodDirection == nil)
        assert(space:ViewHandle() == 0 and space:GetPicture() == nil)
        space:Update()
        collectgarbage()
        assert(not Engine.Running(), "close let the engine go")
    )lua"), "");
}

// SetUp has already made a run-time host; Start(false) puts a design host in its place and has to
// come before the chunk runs.
TEST_F(ViewTest, DesignEnvironmentOpensAndClosesWithoutTheEngine) {
    Start(false);
    // Wireframe and FloodDirection are given at creation because their setters must cope without
    // an engine view. The engine is checked again after the close, which must not start it either.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {FloodDirection = Vector3D.new(1, 0, 0), Wireframe = true})
        win:Redraw()
        space:Update()
        assert(space:ViewHandle() == 0 and space:GetPicture() == nil)
        assert(space.Camera == nil and space.Objects == nil)
        assert(not Engine.Running())
        win:Close()
        assert(not Engine.Running())
    )lua"), "");
}

}  // namespace
}  // namespace orvex::view_test
