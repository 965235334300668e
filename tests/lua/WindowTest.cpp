// Windows and controls: bounds, initial properties, open and close, redraw
// into control surfaces, the window's picture, mouse routing.
#include "LuaFixture.h"

namespace orvex::host::testing {
namespace {

// BoundsText gives top, left, bottom, right, while AddControl takes left, top, width and height:
// 20, 10, 50, 30 becomes "10 20 40 70", since 10 + 30 = 40 and 20 + 50 = 70. Leaving out the size
// gives 64 by 32.
TEST_F(LuaTest, ControlBoundsAndInitialState) {
    // One table carries bounds, initial properties and handlers, and anything else in it is an
    // error: an unknown member, or a real one such as Redraws that is no Initial State property.
    // The point (151, 1) lies both in `plain`, which spans 100 to 164, and in `handled`, which
    // starts at 150; the earlier control without a handler must not keep the click from the later
    // one.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(200, 100)
        assert(win.Width == 200 and win.Height == 100)
        local pad = win:AddControl("Pad", {left = 20, top = 10, width = 50, height = 30, Shade = 0xFF0000})
        assert(pad:BoundsText() == "10 20 40 70", pad:BoundsText())
        assert(pad.Shade == 0xFF0000)
        local lines = Host.DebugLines()
        assert(lines[#lines] == "open")
        local plain = win:AddControl("Pad", {left = 100})
        assert(plain:BoundsText() == "0 100 32 164")  -- the control's default size
        assert(plain.Shade == 0x808080)
        local ok, err = pcall(win.AddControl, win, "Pad", {Nope = 1})
        assert(not ok and err:find("Pad has no member 'Nope'"), err)
        ok, err = pcall(win.AddControl, win, "Pad", {Redraws = 1})
        assert(not ok and err:find("not an Initial State property"), err)
        local handled = win:AddControl("Pad", {left = 150, MouseDown = function() return true end})
        assert(win:MouseDown(151, 1) == true)
        win:MouseUp(151, 1)
        ok, err = pcall(win.AddControl, win, "Thing", {})
        assert(not ok and err:find("not a control class"), err)
        ok, err = pcall(win.AddControl, win, "Pad", {width = 0})
        assert(not ok and err:find("positive size"), err)
        assert(not pcall(Window.new, 0, 10))
        local loose = Pad.new()
        assert(loose:BoundsText() == "0 0 0 0")  -- on no window
    )lua"), "");
}

// Right and bottom edges are exclusive: a pad at 10, 5 sized 20 by 10 covers x 10 to 29 and y 5 to
// 14, so (29, 14) is frame and (30, 15) is window background.
TEST_F(LuaTest, WindowPictureComposesControls) {
    // Redraws counts how often the control was drawn. Picture draws only invalid controls, so the
    // count stays at 1 on the second call, while Redraw draws the pad though nothing is invalid
    // and brings it from 2 to 3. Invalidate only marks: Shade is changed after it and the next
    // Picture still shows the new color.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(40, 30)
        local pad = win:AddControl("Pad", {left = 10, top = 5, width = 20, height = 10, Shade = 0x00FF00})
        local pic = win:Picture()  -- a new control is drawn before it is shown
        assert(pad.Redraws == 1)
        assert(pic.Width == 40 and pic.Height == 30)
        assert(pic:Pixel(0, 0) == 0xFFFFFF and pic:Pixel(39, 29) == 0xFFFFFF)
        assert(pic:Pixel(15, 10) == 0x00FF00)
        -- the frame drawn on the graphics object at the bounds, in window coordinates
        assert(pic:Pixel(10, 5) == 0x000000 and pic:Pixel(29, 14) == 0x000000)
        assert(pic:Pixel(30, 15) == 0xFFFFFF)
        win:Picture()
        assert(pad.Redraws == 1)  -- nothing was invalid
        pad:Invalidate()
        pad.Shade = 0x0000FF
        assert(win:Picture():Pixel(15, 10) == 0x0000FF and pad.Redraws == 2)
        win:Redraw()
        assert(pad.Redraws == 3)
    )lua"), "");
}

// The picture has the control's size and its own origin, so the pad's place at 30, 40 does not
// matter. Of its 10 by 8 pixels, the sampled color runs from (2, 2) to (7, 5), with white at (1,
// 1) and (8, 6). A control of another window and an object that is no control are both refused.
TEST_F(LuaTest, DrawOffscreenGivesThePictureOfOneControl) {
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local pad = win:AddControl("Pad", {left = 30, top = 40, width = 10, height = 8, Shade = 0x102030})
        local pic = win:DrawOffscreen(pad)
        assert(pic.Width == 10 and pic.Height == 8)
        assert(pic:Pixel(1, 1) == 0xFFFFFF and pic:Pixel(2, 2) == 0x102030 and pic:Pixel(7, 5) == 0x102030)
        assert(pic:Pixel(8, 6) == 0xFFFFFF)
        local other = Window.new(10, 10)
        assert(not pcall(other.DrawOffscreen, other, pad))
        assert(not pcall(win.DrawOffscreen, win, Thing.new()))
    )lua"), "");
}

// SetBounds takes left, top, width, height, so 40, 30, 50, 20 reads back as "30 40 50 90".
// Handlers get coordinates relative to the new place: a click at (41, 32) arrives as (1, 2).
TEST_F(LuaTest, SetBoundsMovesAndResizesAControl) {
    // A height of 0 is allowed here, though AddControl demands a positive size. Left 32767 plus
    // width 1 gives a right edge of 32768, one past the signed 16-bit range. Argument numbers in
    // errors leave out the window itself, which makes "wide" number 4. The last BoundsText check
    // shows that refused calls leave the bounds as they were.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 80)
        local pad = win:AddControl("Pad", {left = 0, top = 0, width = 10, height = 10, Shade = 0x00FF00})
        win:Picture()
        assert(pad.Redraws == 1)
        win:SetBounds(pad, 40, 30, 50, 20)
        assert(pad:BoundsText() == "30 40 50 90", pad:BoundsText())
        local pic = win:Picture()  -- marked invalid: drawn at its new size before it is shown
        assert(pad.Redraws == 2)
        assert(pic:Pixel(5, 5) == 0xFFFFFF)
        assert(pic:Pixel(45, 35) == 0x00FF00 and pic:Pixel(88, 48) == 0x00FF00)
        assert(pic:Pixel(90, 40) == 0xFFFFFF)
        function pad:MouseDown(x, y) return x == 1 and y == 2 end
        assert(win:MouseDown(41, 32) == true)
        win:MouseUp(41, 32)
        win:SetBounds(pad, 40, 30, 50, 0)  -- collapsed, still on the window
        assert(pad:BoundsText() == "30 40 30 90")
        assert(win:MouseDown(41, 30) == false)
        win:Picture()
        local ok, err = pcall(win.SetBounds, win, pad, 0, 0, -1, 5)
        assert(not ok and err:find("size of 0 or more"), err)
        ok, err = pcall(win.SetBounds, win, pad, 32767, 0, 1, 1)
        assert(not ok and err:find("16%-bit"), err)
        local other = Window.new(10, 10)
        ok, err = pcall(other.SetBounds, other, pad, 0, 0, 5, 5)
        assert(not ok and err:find("a control of this window expected"), err)
        ok, err = pcall(win.SetBounds, win, pad, 0, 0, "wide", 5)
        assert(not ok and err:find("bad argument #4 to 'SetBounds'"), err)
        assert(pad:BoundsText() == "30 40 30 90")
    )lua"), "");
}

// Coordinates reach a handler relative to its control, even outside it: b sits at 100, 50, so the
// drag to (250, 190) arrives as 150, 140 and the release at (260, 195) as 160, 145.
TEST_F(LuaTest, MouseGoesToTheControlUnderThePoint) {
    // A MouseDown that returns true captures the mouse until MouseUp, so each press here is
    // followed by a release before the next control is tried. The final count of 3 shows that none
    // of the later clicks reached b.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(300, 200)
        local a = win:AddControl("Pad", {left = 0, top = 0, width = 100, height = 100})
        local b = win:AddControl("Pad", {left = 100, top = 50, width = 100, height = 100})
        local seen = {}
        function b:MouseDown(x, y) seen[#seen + 1] = "down " .. x .. " " .. y; return true end
        function b:MouseDrag(x, y) seen[#seen + 1] = "drag " .. x .. " " .. y end
        function b:MouseUp(x, y) seen[#seen + 1] = "up " .. x .. " " .. y end
        assert(win:MouseDown(130, 70) == true)
        win:MouseDrag(250, 190)  -- outside b: the mouse stays captured
        win:MouseUp(260, 195)
        assert(table.concat(seen, ",") == "down 30 20,drag 150 140,up 160 145", table.concat(seen, ","))
        assert(win:MouseDown(50, 50) == false)  -- a has no handler
        win:MouseUp(50, 50)
        assert(win:MouseDown(299, 199) == false)  -- no control there
        a.MouseDown = function(self, x, y) return x == 5 and y == 6 end
        assert(win:MouseDown(5, 6) == true)
        win:MouseUp(5, 6)
        assert(#seen == 3)
    )lua"), "");
}

// The error passes from the script's handler through the host's mouse routing and back out of
// win:MouseDown, where nothing catches it, so it ends the chunk.
TEST_F(LuaTest, ErrorInAMouseHandlerReachesTheScript) {
    std::string e = Run(R"lua(
        local win = Window.new(50, 50)
        local pad = win:AddControl("Pad", {})
        function pad:MouseDown(x, y) error("oops at " .. x) end
        win:MouseDown(3, 4)
    )lua");
    // Searches instead of comparing, because Lua puts the chunk's name and line in front of the
    // message.
    EXPECT_NE(e.find("oops at 3"), std::string::npos) << e;
}

// Closing is counted by the "close" lines the controls write. Two pads give 2 lines although Close
// is called twice. The second window is kept in a global and left open, so that the runtime has
// one to close itself.
TEST_F(LuaTest, CloseRunsCloseBehavioursOnce) {
    size_t before = Host::Get().LiveInstanceCount();
    ASSERT_EQ(Run(R"lua(
        local win = Window.new(50, 50)
        win:AddControl("Pad", {})
        win:AddControl("Pad", {left = 10})
        win:Close()
        win:Close()
        local closes = 0
        for _, line in ipairs(Host.DebugLines()) do if line == "close" then closes = closes + 1 end end
        assert(closes == 2)
        assert(win:MouseDown(1, 1) == false)
        open = Window.new(10, 10)
        open:AddControl("Pad", {})
    )lua"), "");
    // Closes what the script left open: one more pad, hence 3 lines in all. The window closed
    // earlier must not add to them.
    runtime_->CloseWindows();
    const auto& lines = runtime_->DebugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "close"), 3);
    // The global `open` still refers to its window, so the count can return to its start only
    // after the state is gone.
    runtime_.reset();
    EXPECT_EQ(Host::Get().LiveInstanceCount(), before);
}

// Closing from inside the handler must not spoil the call under way: MouseDown still returns the
// handler's true, and the "close" line is there by the time it returns. Afterwards MouseDown
// answers false and Redraw does nothing harmful, neither raising an error. The handler captures
// the window that holds its pad, so the final count also checks that this loop of references is
// let go.
TEST_F(LuaTest, AHandlerMayCloseItsWindow) {
    size_t before = Host::Get().LiveInstanceCount();
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(50, 50)
        local pad = win:AddControl("Pad", {})
        function pad:MouseDown(x, y) win:Close(); return true end
        assert(win:MouseDown(1, 1) == true)
        local lines = Host.DebugLines()
        assert(lines[#lines] == "close")
        assert(win:MouseDown(1, 1) == false)
        win:Redraw()
    )lua"), "");
    runtime_.reset();
    EXPECT_EQ(Host::Get().LiveInstanceCount(), before);
}

// The design option has to be set before Start makes the runtime that Run uses. Host.Runtime then
// reads false, yet the control's open behaviour runs as usual.
TEST_F(LuaTest, DesignEnvironmentStillOpensControls) {
    LuaOptions options;
    options.design = true;
    Start(options, false);
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(50, 50)
        win:AddControl("Pad", {})
        local lines = Host.DebugLines()
        assert(lines[#lines] == "open" and Host.Runtime == false)
    )lua"), "");
}


// Closed from inside its own handler, a window takes no more work, though
// its close waits until that handler returns.
TEST_F(LuaTest, AClosedWindowTakesNoMoreWork) {
    size_t before = Host::Get().LiveInstanceCount();
    // `tries` runs the same four calls inside the handler and again after the close, and both
    // times each must be refused. Joining with `or` keeps only the first of gsub's two results,
    // the text without its position. The single "open" line shows that a refused AddControl stops
    // before it opens a control.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(50, 50)
        local pad = win:AddControl("Pad", {})
        local function tries()
            local answers = {}
            for _, f in ipairs({function() win:AddControl("Pad", {}) end, function() return win:Picture() end,
                                function() return win:DrawOffscreen(pad) end,
                                function() win:SetBounds(pad, 0, 0, 5, 5) end}) do
                local ok, e = pcall(f)
                answers[#answers + 1] = ok and "ran" or e:gsub("^test:%d+: ", "")
            end
            return table.concat(answers, ",")
        end
        local refused = "the window is closed,the window is closed,the window is closed,the window is closed"
        local during
        function pad:MouseDown(x, y)
            win:Close()
            during = tries()
            return true
        end
        assert(win:MouseDown(1, 1) == true)
        assert(during == refused, during)
        assert(tries() == refused)
        assert(tostring(win) == "Window (closed)")
        local opens = 0
        for _, line in ipairs(Host.DebugLines()) do if line == "open" then opens = opens + 1 end end
        assert(opens == 1, opens)
    )lua"), "");
    runtime_.reset();
    EXPECT_EQ(Host::Get().LiveInstanceCount(), before);
}

// Assigning a handler stores that very function, and nil removes it. Any other key is refused with
// one message, whether unknown, a real property such as Width, or a number; a known handler name
// with a wrong value gets a message of its own.
TEST_F(LuaTest, AWindowTakesOnlyItsHandlersAsFields) {
    // The expected texts are searched as plain text, not as Lua patterns. Host.Run must reject a
    // bad argument or a `frame` that is no function by raising an error, which lets the test go on
    // to the closed window.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(40, 30)
        for _, name in ipairs{"KeyDown", "MouseWheel", "Resized", "Closing", "FileDropped"} do
            local fn = function() end
            win[name] = fn
            assert(win[name] == fn, name)
            win[name] = nil
            assert(win[name] == nil, name)
        end
        local cases = {
            {"Nope", function() end, "a window takes only its handlers"},
            {"Width", 10, "a window takes only its handlers"},
            {"KeyDown", 5, "the KeyDown handler of a window must be a function or nil"},
            {1, function() end, "a window takes only its handlers"},
        }
        for _, c in ipairs(cases) do
            local ok, err = pcall(function() win[c[1]] = c[2] end)
            assert(not ok and err:find(c[3], 1, true), tostring(c[1]) .. ": " .. tostring(err))
        end
        assert(win.Shown == false and win.ScreenId == 0 and win.MouseButton == nil and win.Shift == false)
        local ok, err = pcall(Host.Run, 5)
        assert(not ok and err:find("table expected"), err)
        ok, err = pcall(Host.Run, {frame = 5})
        assert(not ok and err:find("must be a function"), err)
        win:Close()
        ok, err = pcall(win.Show, win)
        assert(not ok and err:find("the window is closed"), err)
    )lua"), "");
}

}  // namespace
}  // namespace orvex::host::testing
