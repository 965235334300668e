// Shown windows on a real X server (an Xvfb of the test's own): what the
// screen shows is the window's picture, the mouse, keys and the wheel sent
// to the server reach the controls and the script's handlers, the loop
// ends when the windows close, however they close, and nothing stays alive.
// The scripts drive the server from their frame function, step by step,
// with xdotool (the user), import (a screenshot) and wm_close (a window
// manager's close request).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "Host.h"
#include "LuaRuntime.h"
#include "Q3Core.h"
#include "XServer.h"

namespace orvex::host::testing {
namespace {

namespace fs = std::filesystem;

// Helpers every script here has. Steps(fn) makes a frame function that runs
// fn as a coroutine, one step a frame: Wait(n) lets n frames go by (the
// screen's events arrive, the windows are presented); WaitFor(test) waits
// until test() holds. A step that fails ends the loop with its error.
constexpr const char kPrelude[] = R"lua(
function Drive(command)
    assert(os.execute(command .. " >/dev/null 2>&1"), "failed: " .. command)
end
function Xdo(command) Drive("xdotool " .. command) end
function Steps(fn)
    local co = coroutine.create(fn)
    return function()
        local ok, err = coroutine.resume(co)
        if not ok then error(err, 0) end
        if coroutine.status(co) == "dead" then return false end
    end
end
function Wait(n) for _ = 1, n or 1 do coroutine.yield() end end
function WaitFor(test, what)
    for _ = 1, 300 do
        if test() then return end
        coroutine.yield()
    end
    error("timed out waiting for " .. (what or "the screen"), 0)
end
-- The window as the X server shows it.
function Shot(win)
    local path = SHOT_FOLDER .. "/shot.png"
    os.remove(path)
    Drive("import -window " .. win.ScreenId .. " " .. path)
    return assert(Picture.load(path))
end
-- The largest difference of a colour channel between two pictures; nil
-- when their sizes differ.
function Difference(a, b)
    if a.Width ~= b.Width or a.Height ~= b.Height then return nil end
    local worst = 0
    for y = 0, a.Height - 1 do
        for x = 0, a.Width - 1 do
            local p, q = a:Pixel(x, y), b:Pixel(x, y)
            for shift = 0, 16, 8 do
                worst = math.max(worst, math.abs(((p >> shift) & 255) - ((q >> shift) & 255)))
            end
        end
    end
    return worst
end
-- Waits until the screen shows the window's picture.
function WaitForScreen(win)
    WaitFor(function() return Difference(Shot(win), win:Picture()) == 0 end, "the screen to show the picture")
end
function Rgb(c) return (c >> 16) & 255, (c >> 8) & 255, c & 255 end
)lua";

// A cube with a coloured face on each side, a camera orbiting it as drags
// say (a quarter of the view across is a quarter turn), and three boxes
// to click on are in the scripts that need them.
constexpr const char kOrbitScene[] = R"lua(
SIZE = 200
win = Window.new(SIZE, SIZE)
view = win:AddControl("OrvexSpace", {left = 0, top = 0, width = SIZE, height = SIZE, SkyColor = 0x000000})
local function Face(r, g, b) return string.format("Container ( AttributeSet ( ) DiffuseColor ( %g %g %g ) )", r, g, b) end
cube = Object3D.new()
cube:AddShapeFromString(table.concat({
    "3DMetafile ( 1 6 Normal tableofcontents0> )",
    "Container ( Box ( 0 4 0  0 0 4  4 0 0  -2 -2 -2 )",
    "  Container ( FaceAttributeSetList ( 6 Exclude 0 )",
    Face(1, 1, 1), Face(0.4, 0.4, 0.4), Face(0, 0, 1), Face(1, 1, 0), Face(1, 0, 0), Face(0, 1, 0),
    ") )"}, "\n"))
cube.Position = Vector3D.new(0, 0, -30)
view.Objects:Append(cube)
view.FloodDirection = Vector3D.new(-1, -1, -1)
orbit = {distance = 12, yaw = 0}
function PlaceCamera()
    view.Camera.Orientation:SetRotateAboutAxis(0, 1, 0, math.pi + orbit.yaw)
    local ahead = view.Camera.Orientation:Transform(Vector3D.new(0, 0, 1))
    view.Camera.Position = cube.Position:Minus(ahead:Times(orbit.distance))
end
local grab
function view:MouseDown(x, y) grab = {x = x, yaw = orbit.yaw} return true end
function view:MouseDrag(x, y)
    orbit.yaw = grab.yaw - (x - grab.x) / SIZE * 2 * math.pi
    PlaceCamera()
    self:Update()
end
function view:MouseUp() grab = nil end
PlaceCamera()
)lua";

// Gives a test its own X server, a folder for screenshots and a freshly loaded module. DISPLAY and
// PATH belong to the whole process, so these tests cannot run side by side within one process.
class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The server has to be up first, because the display name exported next comes from it.
        // With WAYLAND_DISPLAY unset, SDL has no Wayland session to pick instead.
        ASSERT_TRUE(server_.Start(&error)) << error;
        ::setenv("DISPLAY", server_.Display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        // Process id and test name keep the folders of test processes running at the same time
        // apart, as each screenshot goes to the same file name.
        folder_ = fs::temp_directory_path() /
                  ("orvex_live_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        ASSERT_TRUE(Host::Reset().Load(ORVEX_MODULE_PATH, &error)) << error;
        // The tools a script runs find the wm_close helper by name.
        std::string path = fs::path(orvex::testing::kWmClose).parent_path().string() + ":" + std::getenv("PATH");
        ::setenv("PATH", path.c_str(), 1);
    }
    void TearDown() override {
        // The host has to go before the checks: what the module still holds is released with it,
        // and only then must the object count be zero.
        Host::Reset();
        EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
        // The display connection ends with the last shown window.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        ::unsetenv("DISPLAY");
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // "" when the script ran; else its error (first line). Every host
    // instance is gone once its runtime has.
    std::string Run(const std::string& code) {
        // Declared outside the block, because error and ok are needed after the runtime has been
        // destroyed.
        std::string error;
        bool ok;
        {
            // The inner block ends the runtime before instances are counted; while it lives, Lua
            // values may still hold host objects.
            LuaRuntime runtime;
            // The prelude runs as a chunk of its own. Its functions and SHOT_FOLDER are globals,
            // so the test chunk in the same runtime sees them, and the line numbers in test errors
            // count from the start of the test code.
            std::string setup = std::string(kPrelude) + "SHOT_FOLDER = '" + folder_.string() + "'\n";
            EXPECT_TRUE(runtime.RunString(setup, "=prelude", &error)) << error;
            ok = runtime.RunString(code, "=test", &error);
        }
        EXPECT_EQ(Host::Get().LiveInstanceCount(), 0u);
        // Without a line break find gives npos and substr keeps the whole message; otherwise the
        // traceback is cut off.
        return ok ? "" : error.substr(0, error.find('\n'));
    }

    // Destroyed with the fixture, after TearDown, so the server is still running while the host
    // shuts down.
    orvex::testing::XServer server_;
    fs::path folder_;
};

// The second control covers pixels 150 to 199 both ways, so (175, 175) is in its middle and must
// show its sky colour 0x30A050, split into 0x30, 0xA0 and 0x50. It was added after the view
// filling the window and so has to appear on top of it.
TEST_F(LiveWindow, TheScreenShowsTheWindowsPicture) {
    // This test compares one screenshot after two frames and allows a difference of 2 per channel,
    // where WaitForScreen in the other tests retries until the match is exact.
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        local label = win:AddControl("OrvexSpace", {left = 150, top = 150, width = 50, height = 50, SkyColor = 0x30A050})
        assert(win:Show("picture"))
        Host.Run{frame = Steps(function()
            Wait(2)
            local shot = Shot(win)
            assert(Difference(shot, win:Picture()) <= 2, "the screen differs from the picture")
            local r, g, b = Rgb(shot:Pixel(175, 175))
            assert(r == 0x30 and g == 0xA0 and b == 0x50, "the second control shows at its bounds")
            win:Close()
        end)}
    )lua"), "");
}

// The pointer goes from x = 100 to x = 50 in five moves, so yaw becomes 0 - (50 - 100) / 200 * 2 *
// pi = pi / 2. The handler computes from the position of the press rather than adding up moves, so
// merged motion events do not change the result.
TEST_F(LiveWindow, ADragTurnsTheCameraAsItSays) {
    // The script waits for the yaw before it waits for the screen. The other way round, the old
    // picture could still match the old screen, and the colour would be read before the drag had
    // arrived.
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        assert(win:Show("drag"))
        local id = win.ScreenId
        local function Middle()
            local r, g, b = Rgb(Shot(win):Pixel(SIZE // 2, SIZE // 2))
            return r, g, b
        end
        Host.Run{frame = Steps(function()
            WaitForScreen(win)
            local r, g, b = Middle()
            assert(b > 100 and r < 40 and g < 40, "the blue front faces the camera first")
            -- A quarter of the view to the left: a quarter turn, the red right side comes round.
            Xdo(string.format("mousemove --window %d 100 100 mousedown 1", id))
            for step = 1, 5 do Xdo(string.format("mousemove --window %d %d 100", id, 100 - step * 10)) end
            Xdo("mouseup 1")
            WaitFor(function() return math.abs(orbit.yaw - math.pi / 2) < 1e-9 end, "the drag")
            WaitForScreen(win)
            r, g, b = Middle()
            assert(r > 100 and g < 40 and b < 40, string.format("red after the drag, not %d %d %d", r, g, b))
            win:Close()
        end)}
    )lua"), "");
}

// Three boxes stand side by side at x = -7, 0 and 7, seen from above by a camera pitched down. The
// clicks go right, left, above the boxes and to the middle, which must give blue, red, sky and
// green in that order.
TEST_F(LiveWindow, AClickPicksTheElementUnderThePointer) {
    // The names table is keyed by the boxes themselves, so FindObject has to return the same Lua
    // value that was appended; a different wrapper for the box would find no name and count as
    // "sky". The order in which pairs visits the boxes does not matter.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(300, 120)
        local view = win:AddControl("OrvexSpace", {left = 0, top = 0, width = 300, height = 120, SkyColor = 0x202020})
        view.Camera.Position = Vector3D.new(0, 5, 0)
        view.Camera:Pitch(0.35)
        local names = {}
        for name, x in pairs{red = -7, green = 0, blue = 7} do
            local box = Object3D.new()
            box:AddShapeFromString("3DMetafile ( 1 6 Normal tableofcontents0> )\n" ..
                                   "Box ( 0 4 0  0 0 4  4 0 0  -2 -2 -2 )\n")
            box.Position = Vector3D.new(x, 0, -14)
            view.Objects:Append(box)
            names[box] = name
        end
        local picked = {}
        function view:MouseDown(x, y)
            local hit = self:FindObject(x, y)
            picked[#picked + 1] = hit and names[hit] or "sky"
            return hit ~= nil
        end
        assert(win:Show("pick"))
        Host.Run{frame = Steps(function()
            WaitForScreen(win)
            for _, spot in ipairs{{216, 60}, {82, 60}, {100, 10}, {152, 60}} do
                Xdo(string.format("mousemove --window %d %d %d click 1", win.ScreenId, spot[1], spot[2]))
            end
            WaitFor(function() return #picked == 4 end, "four clicks")
            win:Close()
        end)}
        assert(table.concat(picked, " ") == "blue red sky green", table.concat(picked, " "))
    )lua"), "");
}

// Button 4 is a wheel step up in X. One step takes the distance from 12 to 12 * 0.8 = 9.6, which
// enlarges the cube by about 1.25 each way and its area by about 1.56, well over the 1.3 asked
// for.
TEST_F(LiveWindow, KeysAndTheWheelReachTheWindowsHandlers) {
    // Covered samples every second pixel both ways and counts those that are not black, which
    // works because the scene's sky is 0x000000. Keys go to the focused window, hence the
    // windowfocus. Exactly three entries are expected, so pressing Shift alone must not be
    // reported as a key.
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        local keys, covered = {}, {}
        local function Covered(pic)
            local n = 0
            for y = 0, SIZE - 1, 2 do
                for x = 0, SIZE - 1, 2 do if pic:Pixel(x, y) ~= 0 then n = n + 1 end end
            end
            return n
        end
        win.KeyDown = function(w, key, shift) keys[#keys + 1] = (shift and "shift+" or "") .. key end
        win.MouseWheel = function(w, x, y, steps)
            orbit.distance = orbit.distance * 0.8 ^ steps
            PlaceCamera()
            view:Update()
        end
        assert(win:Show("keys"))
        Host.Run{frame = Steps(function()
            WaitForScreen(win)
            local before = Covered(Shot(win))
            Xdo(string.format("mousemove --window %d 100 100 click 4", win.ScreenId))
            WaitFor(function() return orbit.distance < 12 end, "the wheel")
            WaitForScreen(win)
            assert(Covered(Shot(win)) > before * 1.3, "a wheel step towards the model zooms in")
            Xdo("windowfocus " .. win.ScreenId .. " key a shift+b Escape")
            WaitFor(function() return #keys == 3 end, "three keys")
            win:Close()
        end)}
        assert(table.concat(keys, " ") == "a shift+b escape", table.concat(keys, " "))
    )lua"), "");
}

// Requests are sent in frames 3 and 20. At the first, asked is 1 and Closing returns false, so the
// window stays; at the second it returns true. The frame function returns nothing, so the closed
// window is what ends the loop.
TEST_F(LiveWindow, TheWindowManagersCloseRequestEndsTheLoop) {
    // The limit of 500 frames turns a lost request into a failure instead of an endless loop.
    // Afterwards the script still holds win, which must say that it is closed and raise an error
    // when asked for a picture.
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        local asked, frames = 0, 0
        win.Closing = function(w)
            asked = asked + 1
            return asked > 1  -- the first request is turned down, the second closes
        end
        assert(win:Show("close"))
        Host.Run{frame = function()
            frames = frames + 1
            if frames == 3 or frames == 20 then Drive("wm_close " .. win.ScreenId) end
            assert(frames < 500, "the close request never came")
        end}
        assert(asked == 2 and not win.Shown and tostring(win) == "Window (closed)")
        -- The script goes on after the loop.
        assert(not pcall(win.Picture, win))
    )lua"), "");
}

// Resized gets the new size and the script fits the view to it; the window does not have to do so
// by itself. The list must hold a single "320x240", so one resize may raise the event only once.
TEST_F(LiveWindow, AResizeIsOfferedToTheScript) {
    // While the screen and the picture differ in size, Difference gives nil, which is not 0, so
    // WaitForScreen keeps waiting instead of failing.
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        local sizes = {}
        win.Resized = function(w, width, height)
            sizes[#sizes + 1] = width .. "x" .. height
            w:SetBounds(view, 0, 0, width, height)
        end
        assert(win:Show("resize"))
        Host.Run{frame = Steps(function()
            WaitForScreen(win)
            Drive("xdotool windowsize " .. win.ScreenId .. " 320 240")
            WaitFor(function() return win.Width == 320 end, "the resize")
            WaitForScreen(win)
            local shot = Shot(win)
            assert(shot.Width == 320 and shot.Height == 240)
            win:Close()
        end)}
        assert(table.concat(sizes, " ") == "320x240", table.concat(sizes, " "))
    )lua"), "");
}

// The second window closes while the loop is delivering a key to it, and the first must go on
// being drawn. Closing that one too must end the loop.
TEST_F(LiveWindow, SeveralWindowsAndOneClosedFromItsOwnHandler) {
    // The move to x = 400 takes the small window clear of the first, which is 200 wide, so that
    // neither covers the other in a screenshot. The error after Wait(300) is reached only if
    // frames still run once both windows are closed.
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        local other = Window.new(120, 80)
        other:AddControl("OrvexSpace", {left = 0, top = 0, width = 120, height = 80, SkyColor = 0xA03030})
        other.KeyDown = function(w, key) if key == "x" then w:Close() end end
        assert(win:Show("first") and other:Show("second"))
        Host.Run{frame = Steps(function()
            Drive("xdotool windowmove " .. other.ScreenId .. " 400 0")
            WaitForScreen(win)
            WaitForScreen(other)
            Xdo("windowfocus " .. other.ScreenId .. " key x")
            WaitFor(function() return not other.Shown end, "the second window to close")
            Wait(3)
            assert(win.Shown, "the first window stays")
            WaitForScreen(win)
            Drive("wm_close " .. win.ScreenId)
            Wait(300)
            error("the loop went on with every window closed")
        end)}
        assert(not win.Shown and not other.Shown)
    )lua"), "");
}

// The handler's error has to leave Host.Run as an error of the script. If the loop swallowed it,
// or merely stopped, the last line of the script would raise a different message and the check
// would fail.
TEST_F(LiveWindow, AnErrorInAHandlerEndsTheLoopWithItsMessage) {
    const std::string error = Run(std::string(kOrbitScene) + R"lua(
        win.KeyDown = function() error("the key handler failed") end
        assert(win:Show("error"))
        Host.Run{frame = Steps(function()
            WaitForScreen(win)
            Xdo("windowfocus " .. win.ScreenId .. " key k")
            Wait(300)
        end)}
        error("the loop went on after the error")
    )lua");
    // Searched for rather than compared, because Lua puts the chunk name and line in front of the
    // message.
    EXPECT_NE(error.find("the key handler failed"), std::string::npos) << error;
}

// Redraw and Picture work without a shown window, and Host.Run returns without calling the frame
// function, which would raise an error.
TEST_F(LiveWindow, AScriptThatShowsNoWindowNeverTalksToTheDisplay) {
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        win:Redraw()
        assert(win:Picture().Width == SIZE and not win.Shown)
        Host.Run{frame = function() error("no window is shown: the loop has nothing to run") end}
    )lua"), "");
    // Checked here as well as in TearDown, to tie it to this script: neither drawing nor the empty
    // loop may start SDL's video part.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The pattern matches any window that has a name. A search without a match exits with a
    // failure, which the trailing true hides, so empty output means that no such window exists.
    EXPECT_EQ(server_.Output("xdotool search --name .; true"), "");
}

// DISPLAY is removed after SetUp has set it, so the server runs but the script cannot know of it.
// Show must then return false and a reason instead of raising an error, and drawing into a picture
// must go on working.
TEST_F(LiveWindow, WithoutADisplayShowAnswersFalseAndTheScriptGoesOn) {
    ::unsetenv("DISPLAY");
    EXPECT_EQ(Run(std::string(kOrbitScene) + R"lua(
        assert(Host.Display == false)
        local shown, why = win:Show("headless")
        assert(shown == false and why == "no display", tostring(why))
        Host.Run{frame = function() error("no window is shown") end}
        win:Redraw()
        assert(win:Picture().Width == SIZE)
    )lua"), "");
}

}  // namespace
}  // namespace orvex::host::testing
