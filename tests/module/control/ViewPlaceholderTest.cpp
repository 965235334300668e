// The design-time placeholder and the mouse events in control coordinates.
#include "ViewFixture.h"

namespace orvex::view_test {
namespace {

// Start(false) is needed because the placeholder belongs to the design environment; at run time
// the same control would draw through the engine.
TEST_F(ViewTest, PlaceholderIsABlackFrameAroundTheSkyColour) {
    Start(false);
    // The control covers x 10 to 109 and y 20 to 69, so the three white pixels each lie just one
    // step outside it: left, right and below. An offscreen drawing has its own origin, which is
    // why the last check starts at (0, 0).
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(130, 90)
        local space = win:AddControl("OrvexSpace", {left = 10, top = 20, width = 100, height = 50})
        local function check(pic, x0, y0, sky)
            for y = 0, 49 do
                for x = 0, 99 do
                    local edge = x == 0 or y == 0 or x == 99 or y == 49
                    local want = edge and 0x000000 or sky
                    assert(pic:Pixel(x0 + x, y0 + y) == want, string.format("%d, %d: %06X", x, y,
                           pic:Pixel(x0 + x, y0 + y)))
                end
            end
        end
        local pic = win:Picture()
        check(pic, 10, 20, 0xC8C8FF)
        assert(pic:Pixel(9, 20) == 0xFFFFFF and pic:Pixel(110, 69) == 0xFFFFFF and pic:Pixel(10, 70) == 0xFFFFFF)
        space.SkyColor = 0x123456  -- asks for a redraw of the placeholder
        check(win:Picture(), 10, 20, 0x123456)
        local offscreen = win:DrawOffscreen(space)
        assert(offscreen.Width == 100 and offscreen.Height == 50)
        check(offscreen, 0, 0, 0x123456)
    )lua"), "");
}

// Control coordinates are window coordinates less the control's left and top: (130, 70) becomes
// (30, 20), and the drag to (90, 40) becomes (-10, -10), since positions outside the control are
// passed on unclipped.
TEST_F(ViewTest, MouseEventsArriveInControlCoordinates) {
    // The handler answers true only at x = 30, so the press at 131 arrives as 31 and is declined,
    // yet its release is still delivered as "up 31 20". The first press comes before the handlers
    // are set and leaves no trace in the list.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(300, 200)
        local space = win:AddControl("OrvexSpace", {left = 100, top = 50, width = 120, height = 100})
        assert(win:MouseDown(130, 70) == false, "no MouseDown handler")
        win:MouseUp(130, 70)
        local seen = {}
        function space:MouseDown(x, y) seen[#seen + 1] = "down " .. x .. " " .. y; return x == 30 end
        function space:MouseDrag(x, y) seen[#seen + 1] = "drag " .. x .. " " .. y end
        function space:MouseUp(x, y) seen[#seen + 1] = "up " .. x .. " " .. y end
        assert(win:MouseDown(130, 70) == true)
        win:MouseDrag(90, 40)  -- outside the control, still captured
        win:MouseUp(95, 45)
        assert(win:MouseDown(131, 70) == false, "the handler's answer")
        win:MouseUp(131, 70)
        assert(table.concat(seen, ",") == "down 30 20,drag -10 -10,up -5 -5,down 31 20,up 31 20",
               table.concat(seen, ","))
    )lua"), "");
}

}  // namespace
}  // namespace orvex::view_test
