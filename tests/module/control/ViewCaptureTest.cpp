// GetPicture and the draw-offscreen behaviour: the scene rendered once more
// into a picture of the control's size or another, as the last redraw left
// the camera.
#include "ViewFixture.h"

namespace orvex::view_test {
namespace {

// Checks the pictures a view gives of itself, through GetPicture and through the window's
// DrawOffscreen. The scripts redraw first, because a capture needs the engine view, and then read
// single pixels or count a colour along a row. The scene is drawn anew for the capture with the
// camera as the last redraw placed it, so size, elements and camera can be told apart in the
// result.
TEST_F(ViewTest, CaptureSizesDepthsAndRefusals) {
    // A width or height of zero or less falls back to the control's own, separately for each: {60,
    // 0} gives 60 by 50. A size of 16384 still works, 20000 fits 16 bits but is refused, and 32768
    // is past the signed 16-bit range. With the control at height 0 the fallback has nothing to
    // offer, yet an explicit 10 by 10 succeeds.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(200, 100)
        local space = win:AddControl("OrvexSpace", {left = 30, top = 20, width = 100, height = 50})
        assert(space:GetPicture() == nil, "no engine view yet")
        win:Redraw()
        -- width, height asked for, and the size the capture has
        local sizes = {{0, 0, 100, 50}, {-3, -8, 100, 50}, {60, 0, 60, 50}, {0, 70, 100, 70},
                       {16384, 1, 16384, 1}}
        for _, s in ipairs(sizes) do
            local pic = space:GetPicture(s[1], s[2], 32)
            assert(pic and pic.Width == s[3] and pic.Height == s[4], s[1] .. " x " .. s[2])
            assert(ColorNear(pic:Pixel(s[3] - 1, s[4] - 1), 0xC8C8FF), "the sky where nothing is drawn")
        end
        local plain = space:GetPicture()
        assert(plain.Width == 100 and plain.Height == 50)
        -- beyond 16 bits, and wider than the engine draws
        for _, refused in ipairs({{32768, 10}, {10, 40000}, {2147483647, 2147483647}, {20000, 1}}) do
            assert(space:GetPicture(refused[1], refused[2], 32) == nil, refused[1] .. " x " .. refused[2])
        end
        win:SetBounds(space, 30, 20, 100, 0)
        assert(space:GetPicture() == nil, "a control of no height has nothing to capture")
        assert(space:GetPicture(10, 10, 32).Height == 10)
    )lua"), "");
}

TEST_F(ViewTest, CaptureAtAnotherSizeKeepsTheCameraSoTheSceneStretches) {
    // The camera keeps the aspect ratio of the square control, so at twice the width the box
    // covers twice as many pixels in row 50; the slack of 2 allows for rounding at its two edges.
    // The depth asked for must not change the sampled pixels, even for 0 and -1.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100})
        space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
        win:Redraw()
        local square = space:GetPicture()
        local wide = space:GetPicture(200, 100, 32)
        local across, wideAcross = CountColor(square, 50, 0xFF0000), CountColor(wide, 50, 0xFF0000)
        assert(across > 15 and math.abs(wideAcross - 2 * across) <= 2, across .. " " .. wideAcross)
        for _, depth in ipairs({0, 8, 16, 24, 32, -1}) do
            local pic = space:GetPicture(100, 100, depth)
            for _, p in ipairs({{50, 50}, {0, 0}, {38, 50}, {37, 50}}) do
                assert(pic:Pixel(p[1], p[2]) == square:Pixel(p[1], p[2]), "depth " .. depth)
            end
        end
    )lua"), "");
}

TEST_F(ViewTest, CaptureShowsWhatTheLastRedrawLeftInWireframeToo) {
    // The new camera position must not show, but Wireframe must. Pixel (44, 50) lies within the
    // box's face, so sky there means it is not filled, and row 50 crosses at least its left and
    // right edges.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100})
        local Seen = Element3D:subclass("Seen")
        function Seen:Render(view) self.view = view end
        local seen = Seen.new()
        space.Objects:Append(seen)
        space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
        win:Redraw()
        assert(seen.view == space:ViewHandle())
        space.Camera.Position = Vector3D.new(30, 0, 0)  -- not placed until the next redraw
        space.Wireframe = true
        local pic = space:GetPicture()
        assert(seen.view ~= space:ViewHandle(), "handlers draw into the capture's own view")
        assert(ColorNear(pic:Pixel(44, 50), 0xC8C8FF) and CountColor(pic, 50, 0xFF0000) >= 2,
               "the box where it was, edges only")
    )lua"), "");
}

TEST_F(ViewTest, DrawOffscreenGivesTheSceneAtTheControlsSize) {
    // Before the first redraw the picture is plain white. Afterwards pixels count from the
    // control's corner, so (50, 50) is the centre of the box although the control stands at (40,
    // 10) in the window.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(160, 120)
        local space = win:AddControl("OrvexSpace", {left = 40, top = 10, width = 100, height = 100})
        space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
        assert(win:DrawOffscreen(space):Pixel(50, 50) == 0xFFFFFF, "nothing before the engine view")
        win:Redraw()
        local pic = win:DrawOffscreen(space)
        assert(pic.Width == 100 and pic.Height == 100)
        assert(pic:Pixel(50, 50) == 0xFF0000 and ColorNear(pic:Pixel(0, 0), 0xC8C8FF))
    )lua"), "");
}

}  // namespace
}  // namespace orvex::view_test
