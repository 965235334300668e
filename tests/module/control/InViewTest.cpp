// Bounds3D's InView through scripts: spheres and the conservative box test
// against the visible volume, the Type rules, and a volume that follows every
// change of the camera, its range, its angle and the control's size.
#include "ScriptedViewFixture.h"

namespace orvex::view_test {
namespace {

// Each test's view is 64 x 64 and looks along -z from the origin: at depth
// d the volume reaches 0.466 d to each side, from 5 to 5000 deep.
class InViewTest : public ScriptedViewTest {
protected:
    // A fatal failure in here keeps the test's body from running, so no test goes on without the
    // helpers.
    void SetUp() override {
        ScriptedViewTest::SetUp();
        // The helpers are globals, not locals, because each Run is a chunk of its own and the
        // tests call them from later ones. Cuboid passes its corners on unsorted, which the box
        // test relies on for its swapped case.
        ASSERT_EQ(Run(R"lua(
            function Sphere(x, y, z, r) return Bounds3D.new(Vector3D.new(x, y, z), r) end
            function Cuboid(x0, y0, z0, x1, y1, z1)
              return Bounds3D.new(Vector3D.new(x0, y0, z0), Vector3D.new(x1, y1, z1))
            end
        )lua"),
                  "");
    }
};

// The same sphere straight ahead is tested before and after the redraw, so the redraw alone turns
// the answer. A nil view answers false and raises no error.
TEST_F(InViewTest, NothingIsInViewBeforeTheFirstRedraw) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        assert(not Sphere(0, 0, -100, 10):InView(view))
        assert(not Cuboid(-1, -1, -101, 1, 1, -99):InView(view))
        win:Redraw()
        assert(Sphere(0, 0, -100, 10):InView(view))
        assert(not Sphere(0, 0, -100, 10):InView(nil))
    )lua"),
              "");
}

// At depth 100 the side planes stand 46.6 from the axis. A centre at 60 is 13.4 past that, but the
// plane slants, so the true distance is about 12.1: radius 10 stays outside and 15 reaches over.
// Along the axis, a centre at depth 2 with radius 2 reaches 4, short of the near plane at 5, while
// 5100 less 150 is 4950, inside the far plane at 5000.
TEST_F(InViewTest, ASphereIsInViewUnlessItLiesWhollyOutsideOnePlane) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        win:Redraw()
        local cases = {
          {0, 0, -100, 1, true},
          {0, 0, 100, 1, false},       -- behind the camera
          {0, 0, 3, 10, true},         -- behind, reaching past the near plane
          {0, 0, -2, 2, false},        -- before the near plane
          {60, 0, -100, 10, false},    -- beside the right plane
          {60, 0, -100, 15, true},     -- reaching over it
          {0, -60, -100, 10, false},   -- below
          {0, 0, -5100, 50, false},    -- beyond the far plane
          {0, 0, -5100, 150, true},
          {0 / 0, 0, -100, 1, false},  -- no number is nowhere
        }
        for i, c in ipairs(cases) do
          assert(Sphere(c[1], c[2], c[3], c[4]):InView(view) == c[5], "case " .. i)
        end
    )lua"),
              "");
}

// A box is out only when it lies wholly beyond a single plane. The wide slab 40 to 50 deep shows
// why corners alone cannot decide: the view reaches about 23 to each side there and all eight
// corners are far outside, yet no one plane has them all beyond it, so it is in view. The box at
// the left ends at -900, while the view reaches only 93 at depth 200.
TEST_F(InViewTest, TheBoxTestIsConservative) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        win:Redraw()
        local cases = {
          {-1, -1, -101, 1, 1, -99, true},
          {-1, -1, -99, 1, 1, -101, true},           -- corners stay as given
          {-1, -1, 10, 1, 1, 20, false},             -- behind the camera
          {-1000, -1, -200, -900, 1, -100, false},   -- wholly beyond the left plane
          {-1000, -1000, -50, 1000, 1000, -40, true}, -- across the volume, no corner inside
          {-1, -1, -6000, 1, 1, -5500, false},       -- beyond the far plane
          {0 / 0, 0 / 0, 0 / 0, 0 / 0, 0 / 0, 0 / 0, false},
        }
        for i, c in ipairs(cases) do
          assert(Cuboid(c[1], c[2], c[3], c[4], c[5], c[6]):InView(view) == c[7], "case " .. i)
        end
    )lua"),
              "");
}

// The zero box is a point at the origin. With the camera there too its depth is 0, before the near
// plane at 5; with the camera moved to z = 100 the depth is 100 and it is in view. Type is changed
// on the same object to show that it only selects what is tested and derives nothing.
TEST_F(InViewTest, TheTypeDecidesWhichVolumeIsTested) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        win:Redraw()
        local fresh = Bounds3D.new()   -- Type 0: the zero box at the origin, where the camera stands
        assert(not fresh:InView(view))
        view.Camera.Position = Vector3D.new(0, 0, 100)
        assert(fresh:InView(view))
        local box = Cuboid(-1, -1, -1, 1, 1, 1)
        assert(box:InView(view))
        box.Type = 1                   -- its sphere was never derived
        assert(not box:InView(view))
        box.Type = 7                   -- neither: the box, which is valid
        assert(box:InView(view))
        local sphere = Sphere(0, 0, 0, 1)
        sphere.Type = 2                -- a box marked empty: Type 2 tests the stored box as it is
        assert(sphere:InView(view))    -- the zero box it holds is in view
        -- A bounds pass over nothing gives an empty box: not in view.
        local nothing = Object3D.new():ComputeBounds(2)
        assert(nothing.Type == 2 and not nothing:InView(view))
        assert(Object3D.new():ComputeBounds(1):InView(view) == false)
    )lua"),
              "");
}

// With Type 2 the box decides, whatever the sphere holds or says.
TEST_F(InViewTest, TypeTwoTestsTheStoredBox) {
    // The cube stands 30 ahead, yet its bounds computed as a sphere answer false once Type is 2,
    // because the box they hold is still zero. Moving the camera back to z = 30 puts that zero box
    // 30 deep and the answer turns. The boxed bounds go through Types 2, 1 and 2 and answer true,
    // false and true.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        win:Redraw()
        local far = Sphere(0, 0, 1000, 1)          -- a sphere behind the camera
        local ahead = Cuboid(-1, -1, -31, 1, 1, -29)
        local b = Object3D.new():ComputeBounds(1)  -- nothing: sphere marked empty
        assert(not b:InView(view))
        -- The box of a bounds computed as a sphere of a box in view.
        local cube = Box(2, 0, 0, -30)
        local bounds = cube:ComputeBounds(1)
        bounds.Type = 2
        assert(bounds:InView(view) == false, "its box was never stored: the zero box at the camera")
        view.Camera.Position = Vector3D.new(0, 0, 30)
        assert(bounds:InView(view), "the zero box, now ahead")
        view.Camera.Position = Vector3D.new(0, 0, 0)
        -- A box whose sphere says it is out of view.
        local boxed = cube:ComputeBounds(2)
        assert(boxed:InView(view))
        boxed.Type = 1
        assert(not boxed:InView(view))
        boxed.Type = 2
        assert(boxed:InView(view), "the box, whatever the sphere")
        assert(ahead:InView(view) and not far:InView(view))
    )lua"),
              "");
}

// One redraw at the start is enough: each later answer follows a changed property with no redraw
// between. Every change is undone before the next, so each is tested alone. At depth 30 the 50
// degree view reaches 14 to the side and misses the sphere at 20; at 100 degrees it reaches about
// 35. Yon 20 ends before the sphere at 29 to 31, and Hither 40 begins behind it.
TEST_F(InViewTest, TheVolumeFollowsTheCameraRangeAngleAndSize) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        win:Redraw()
        local ahead, aside = Sphere(0, 0, -30, 1), Sphere(20, 0, -30, 1)
        assert(ahead:InView(view) and not aside:InView(view))
        view.Camera:Yaw(-math.pi / 2)   -- now looking along +x
        assert(not ahead:InView(view))
        view.Camera:Yaw(math.pi / 2)
        assert(ahead:InView(view))
        view.Yon = 20
        assert(not ahead:InView(view))
        view.Yon = 5000
        view.Hither = 40
        assert(not ahead:InView(view))
        view.Hither = 5
        assert(ahead:InView(view))
        view.FieldOfView = 100
        assert(aside:InView(view))
        view.FieldOfView = 50
        assert(not aside:InView(view))
    )lua"),
              "");
}

// At depth 30 the square control reaches 14 to each side, short of the sphere at 20. Doubling the
// width alone must carry the side planes out to it. Unlike the camera's properties, the new size
// is followed here by a redraw before the volume is asked again.
TEST_F(InViewTest, AWiderControlSeesFartherToTheSide) {
    EXPECT_EQ(Run(R"lua(
        local wide = Window.new(128, 64)
        local space = wide:AddControl("OrvexSpace", {left = 0, top = 0, width = 64, height = 64})
        wide:Redraw()
        local aside = Sphere(20, 0, -30, 1)
        assert(not aside:InView(space))
        wide:SetBounds(space, 0, 0, 128, 64)
        wide:Redraw()
        assert(aside:InView(space))
    )lua"),
              "");
}

// Yon before hither: the camera sees nothing, and nothing is in view.
TEST_F(InViewTest, AVolumeOfNoDepthHoldsNothing) {
    // Yon 2 lies before the Hither of 5. A sphere between the two, one of radius 1000 round the
    // camera and a box just as large are all refused, though the large ones lie wholly outside no
    // single plane of a sound view. Setting Yon back restores the volume without a redraw.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        win:Redraw()
        view.Yon = 2
        assert(not Sphere(0, 0, -3, 1):InView(view))
        assert(not Sphere(0, 0, 0, 1000):InView(view))
        assert(not Cuboid(-1000, -1000, -1000, 1000, 1000, 1000):InView(view))
        view.Yon = 5000
        assert(Sphere(0, 0, -30, 1):InView(view))
    )lua"),
              "");
}

}  // namespace
}  // namespace orvex::view_test
