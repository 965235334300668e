// Picking through scripts: FindObject and FindPoint under a point of the
// control, what can and cannot be found, the pass limit, and picks asked
// for from Render handlers.
#include "ScriptedViewFixture.h"

namespace orvex::view_test {
namespace {

using PickingTest = ScriptedViewTest;

// Checks, through Lua scripts, which element and which world point a pick answers for a point of
// the control. A script builds a scene, redraws the window so that the view gets its engine view,
// then calls FindObject and FindPoint; a failed assert comes back from Run as error text, so an
// empty string means success. A pick submits the scene again, which is why changed properties
// count without another redraw and why Render handlers run during it. In the 64 by 64 scenes (32,
// 32) is the centre, where the boxes stand.
TEST_F(PickingTest, NothingIsFoundBeforeTheFirstRedrawNorOverTheSky) {
    // The handle is 0 until the first redraw, and a pick then answers nil instead of raising an
    // error. Afterwards (2, 2) lies inside the control but beside the cube, while (-1, -1) lies
    // outside the control; both give nil.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local cube = Box(4, 0, 0, -10)
        view.Objects:Append(cube)
        assert(view:ViewHandle() == 0)
        assert(view:FindObject(32, 32) == nil and view:FindPoint(32, 32) == nil)
        win:Redraw()
        assert(view:ViewHandle() ~= 0)
        assert(view:FindObject(32, 32) == cube)
        assert(view:FindObject(2, 2) == nil and view:FindPoint(2, 2) == nil)
        assert(view:FindObject(-1, -1) == nil)
    )lua"),
              "");
}

TEST_F(PickingTest, TheNearerOfTwoIsFoundAndNeverAGroupOrAnInvisibleElement) {
    // The front faces lie at z -8 and -18, so the nearer cube hides the farther one. It sits two
    // groups deep, yet the pick answers the cube itself. Hiding the inner group must take the cube
    // out of the pick although the cube's own Visible is true again by then.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local far, near = Box(4, 0, 0, -20), Box(4, 0, 0, -10)
        local outer, inner = Group3D.new(), Group3D.new()
        inner:Append(near)
        outer:Append(inner)
        view.Objects:Append(far)
        view.Objects:Append(outer)
        win:Redraw()
        local found = view:FindObject(32, 32)
        assert(found == near and ClassOf(found) == "Object3D")
        near.Visible = false
        assert(view:FindObject(32, 32) == far)
        near.Visible = true
        inner.Visible = false
        assert(view:FindObject(32, 32) == far)
        far.Visible = false
        assert(view:FindObject(32, 32) == nil)
    )lua"),
              "");
}

TEST_F(PickingTest, TheElementFoundKeepsItsOwnClass) {
    // The pick has to hand back the very object the script made, not a new Object3D wrapped around
    // the same element. The equality checks the identity, and ClassOf reads the class from the
    // text before the colon in tostring.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local Crate = Object3D:subclass("Crate")
        local crate = Crate.new()
        crate:AddShapeFromString("3DMetafile ( 1 6 Normal tableofcontents0> )\n" ..
                                 "Box ( 0 4 0  0 0 4  4 0 0  -2 -2 -12 )\n")
        view.Objects:Append(crate)
        win:Redraw()
        local found = view:FindObject(32, 32)
        assert(found == crate and ClassOf(found) == "Crate", tostring(found))
    )lua"),
              "");
}

TEST_F(PickingTest, TheBackgroundIsFoundLikeAnyElement) {
    // The box starts at z -14 and is 4 deep, so its front face is at -10, and with the camera at x
    // 1 the hit is expected near (1, 0, -10). X gets a slack of 0.2 because the centre pixel need
    // not lie exactly on the view axis; the depth of a face square to that axis is held to 1e-3.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        -- It stands at the camera; its box lies ahead of it.
        local backdrop = Object3D.new()
        backdrop:AddShapeFromString("3DMetafile ( 1 6 Normal tableofcontents0> )\n" ..
                                    "Box ( 0 4 0  0 0 4  4 0 0  -2 -2 -14 )\n")
        view.Background = backdrop
        view.Camera.Position = Vector3D.new(1, 0, 0)
        win:Redraw()
        assert(view:FindObject(32, 32) == backdrop)
        local p = view:FindPoint(32, 32)
        assert(Near(p.X, 1, 0.2) and Near(p.Z, -10, 1e-3), string.format("%g %g %g", p.X, p.Y, p.Z))
    )lua"),
              "");
}

// Picks cull back faces as drawing does: from inside a box only its back
// faces are under the point, unless the element asks for its back faces.
TEST_F(PickingTest, APickSeesTheFacesTheViewDraws) {
    // The box reaches from -20 to 20 on each axis and so encloses the camera at the origin. Once
    // back faces count, the ray down the negative z axis meets the far wall at z -20.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local room = Box(40, 0, 0, 0)
        view.Objects:Append(room)
        win:Redraw()
        assert(view:FindObject(32, 32) == nil)
        room.RenderBackFaces = true
        assert(view:FindObject(32, 32) == room)
        local p = view:FindPoint(32, 32)
        assert(Near(p.Z, -20, 1e-3))
    )lua"),
              "");
}

TEST_F(PickingTest, FindPointAnswersTheHitInWorldCoordinates) {
    // The half edge of 2 doubles to 4 under the scale, which puts the front face at -10 + 4 = -6
    // in world coordinates. Going back to the cube's own space gives (-6 + 10) / 2 = 2, the
    // unscaled half edge, so an answer in object coordinates would fail the first check.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local cube = Box(4, 0, 0, -10)
        cube.Scale = 2
        view.Objects:Append(cube)
        win:Redraw()
        local p = view:FindPoint(32, 32)
        assert(ClassOf(p) == "Vector3D")
        assert(Near(p.X, 0, 0.2) and Near(p.Y, 0, 0.2) and Near(p.Z, -6, 1e-3),
               string.format("%g %g %g", p.X, p.Y, p.Z))
        local local_ = cube:WorldToObjectTransform(p)
        assert(Near(local_.Z, 2, 1e-3))
    )lua"),
              "");
}

TEST_F(PickingTest, CoordinatesReachTheEngineAsSixteenBitValues) {
    // What counts is the value modulo 65536: 32 + 65536, 32 - 65536 and 32 - 131072 all become 32
    // and hit the cube, while 2 + 65536 becomes 2 and meets the sky. A range check made before the
    // narrowing would break these cases.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local cube = Box(4, 0, 0, -10)
        view.Objects:Append(cube)
        win:Redraw()
        assert(view:FindObject(32 + 65536, 32 - 65536) == cube)
        assert(view:FindObject(2 + 65536, 2) == nil)
        assert(view:FindPoint(32 - 131072, 32) ~= nil)
    )lua"),
              "");
}

TEST_F(PickingTest, APickRunsAHundredPassesAtMostAndTakesTheLastPassesHits) {
    // The count is cleared after the redraw, since drawing calls Render as well. Three retraverse
    // requests make 1 + 3 = 4 passes, and the cube is still found after the repeats. With requests
    // that do not run out the pick stops after 100 passes, taking the count from 4 to 104. The
    // requests go back to 0 before the last pick and redraw, which must work normally again.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local Counter = Element3D:subclass("Counter")
        function Counter:Render(v) self.renders = (self.renders or 0) + 1 end
        local counter, cube = Counter.new(), Box(4, 0, 0, -10)
        view.Objects:Append(cube)
        view.Objects:Append(counter)
        win:Redraw()
        counter.renders = 0
        Engine.Retraverse(view:ViewHandle(), 3)
        assert(view:FindObject(32, 32) == cube)
        assert(counter.renders == 4, counter.renders)
        Engine.Retraverse(view:ViewHandle(), -1)
        view:FindObject(32, 32)
        assert(counter.renders == 104, counter.renders)
        Engine.Retraverse(view:ViewHandle(), 0)
        assert(view:FindObject(32, 32) == cube)
        win:Redraw()
    )lua"),
              "");
}

// From a Render handler, a pick finds nothing: the view is drawing, or a
// pick pass is running whose submission would start again without end.
TEST_F(PickingTest, APickAskedForFromARenderHandlerFindsNothing) {
    // The count of handler calls shows that the inner picks start no pass of their own: one call
    // for the redraw, one more for the outer pick. The outer pick must still answer the cube, so a
    // refused inner pick may not disturb the hits already gathered. The sky colour at (2, 2) shows
    // that the redraw ran to its end.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local Asker = Element3D:subclass("Asker")
        function Asker:Render(v)
          self.asked = (self.asked or 0) + 1
          self.found = view:FindObject(32, 32)
          self.point = view:FindPoint(32, 32)
        end
        local asker, cube = Asker.new(), Box(4, 0, 0, -10)
        view.Objects:Append(cube)
        view.Objects:Append(asker)
        win:Redraw()
        assert(asker.asked == 1 and asker.found == nil and asker.point == nil)
        assert(view:FindObject(32, 32) == cube)
        assert(asker.asked == 2 and asker.found == nil and asker.point == nil)
        assert(ColorNear(win:Picture():Pixel(2, 2), 0xC8C8FF), "the drawing was not cut short")
    )lua"),
              "");
}

// A handler later in the pass takes the element hit out of the scene: it is
// not found, whether that ended it (its last lock went) or a script holds it.
TEST_F(PickingTest, AnElementTakenOutDuringThePassIsNotFound) {
    // The remover stands after the cube, so the cube has already been submitted when the handler
    // takes it out. The global armed is cleared in the handler, which makes the removal happen
    // once. Garbage is collected before the instances are counted, so that a drop in the count
    // comes from the cube, which no script variable holds. In the second half Remove(0) takes out
    // the remover, and both are appended again to keep the cube first; kept must outlive its
    // removal because the script still refers to it.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local Remover = Element3D:subclass("Remover")
        function Remover:Render(v)
          if armed == "first" then view.Objects:Remove(0) elseif armed then view.Objects:Remove(armed) end
          armed = nil
        end
        local remover = Remover.new()
        view.Objects:Append(Box(4, 0, 0, -10))
        view.Objects:Append(remover)
        collectgarbage()
        collectgarbage()
        win:Redraw()
        local before = Host.LiveInstances()
        armed = "first"
        assert(view:FindObject(32, 32) == nil)
        assert(Host.LiveInstances() < before, "the cube has gone")
        local kept = Box(4, 0, 0, -10)
        view.Objects:Remove(0)
        view.Objects:Append(kept)
        view.Objects:Append(remover)
        assert(view:FindObject(32, 32) == kept)
        armed = kept
        assert(view:FindObject(32, 32) == nil)
        assert(view.Objects:Count() == 1 and kept.Visible)
    )lua"),
              "");
}

}  // namespace
}  // namespace orvex::view_test

namespace orvex::view_test {
namespace {

// Whatever range the camera takes, what is drawn ahead is in view and found:
// the ray and the planes come from the camera's parameters, not from
// inverting its float matrix, which loses the volume once yon / hither nears 1e7.
TEST_F(PickingTest, AFarYonKeepsWhatIsDrawnFoundAndInView) {
    // With hither at 5 the ratios run from 6e6 for the first yon to about 4.3e8 for the largest
    // signed 32-bit value, so they lie on both sides of 1e7. The cube's front face is at -100 + 2
    // = -98, the depth expected from FindPoint. The bounds at z 100 lie behind the camera and
    // guard against an InView that accepts everything.
    EXPECT_EQ(Run(R"lua(
        for _, yon in ipairs({30000000, 100000000, 1000000000, 2147483647}) do
          local win, view = Scene(64, 64)
          local cube = UnlitBox(4, 0xFF0000, 0, 0, -100)
          view.Objects:Append(cube)
          view.Hither = 5
          view.Yon = yon
          win:Redraw()
          local what = "yon " .. yon
          assert(ColorNear(win:Picture():Pixel(32, 32), 0xFF0000), what .. ": drawn")
          assert(Bounds3D.new(Vector3D.new(0, 0, -100), 2):InView(view), what .. ": sphere in view")
          assert(Bounds3D.new(Vector3D.new(-2, -2, -102), Vector3D.new(2, 2, -98)):InView(view), what .. ": box")
          assert(not Bounds3D.new(Vector3D.new(0, 0, 100), 2):InView(view), what .. ": behind")
          assert(view:FindObject(32, 32) == cube, what .. ": found")
          local p = view:FindPoint(32, 32)
          assert(p ~= nil and Near(p.Z, -98, 1e-3), what .. ": point")
          win:Close()
        end
    )lua"),
              "");
}

// Nothing the view does not draw is found: not beyond yon (as nothing nearer
// than hither is), and not under a point outside the control.
TEST_F(PickingTest, WhatIsNotDrawnIsNotFound) {
    // The front face of the far box is at -28, so yon 27 cuts it off and yon 29 keeps it, even
    // though the box reaches back to -32. The range changes without a redraw, so a pick must use
    // the current values. The wall's front face is at -20 and 1000 wide, enough to cover the
    // control; pixels then run from 0 to 63, and 64 is already outside. In the wide control the
    // last pixel is 199, which a limit taken from the height would refuse.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local far = Box(4, 0, 0, -30)
        view.Objects:Append(far)
        win:Redraw()
        assert(view:FindObject(32, 32) == far)
        view.Yon = 20
        assert(view:FindObject(32, 32) == nil and view:FindPoint(32, 32) == nil, "beyond yon")
        view.Yon = 27
        assert(view:FindObject(32, 32) == nil, "its front face beyond yon")
        view.Yon = 29
        assert(view:FindObject(32, 32) == far, "its front face before yon")
        view.Hither = 30
        assert(view:FindObject(32, 32) == nil, "its front face before hither")
        view.Hither = 5
        view.Yon = 5000
        -- A wall filling the volume: every pixel of the control finds it, no point outside does.
        local wall = Box(1000, 0, 0, -520)
        view.Objects:Append(wall)
        local cases = {
          {0, 0, true}, {63, 63, true}, {63, 0, true},
          {-1, 32, false}, {64, 32, false}, {32, -1, false}, {32, 64, false}, {200, 32, false}, {-100, -100, false},
        }
        for i, c in ipairs(cases) do
          local found = view:FindObject(c[1], c[2]) ~= nil
          assert(found == c[3], "case " .. i)
          assert((view:FindPoint(c[1], c[2]) ~= nil) == c[3], "point case " .. i)
        end
        -- A wider control of a wider window: its right half is found too.
        local wide = Window.new(200, 64)
        local space = wide:AddControl("OrvexSpace", {left = 0, top = 0, width = 200, height = 64})
        space.Objects:Append(Box(4000, 0, 0, -2100))
        wide:Redraw()
        assert(space:FindObject(199, 32) ~= nil and space:FindObject(200, 32) == nil)
        assert(space:FindObject(-1, 32) == nil)
    )lua"),
              "");
}

}  // namespace
}  // namespace orvex::view_test
