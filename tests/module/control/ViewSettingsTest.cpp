// The camera range, field of view, fog, sky colour and wireframe settings:
// what each stores and reads back, and what it changes in a live view.
#include "ViewFixture.h"

namespace orvex::view_test {
namespace {

// What a property reads back and what the engine camera gets can differ: Hither stores 0 but gives
// the camera 0.5, while Yon goes through unclamped, even when negative. The FogStart rows name no
// camera field, so only their stored value is checked.
TEST_F(ViewTest, SettingsAreClampedAndReachTheLiveCamera) {
    // The cases run in order on one control, and Hither is left at 7 so that the Yon of 3 really
    // is below it. The largest integer, 2147483647, does not fit a 32-bit float and rounds to
    // 2147483648, which is the value expected in the camera.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        win:Redraw()
        local h = space:ViewHandle()
        local degrees = function(d) return d * 0.0174532925 end
        -- property, value set, value read, what the engine camera then has
        local cases = {
            {"Hither", 0, 0, "hither", 0.5},
            {"Hither", -3, 0, "hither", 0.5},
            {"Hither", 7, 7, "hither", 7},
            {"Yon", 3, 3, "yon", 3},  -- below Hither: kept as given
            {"Yon", -10, -10, "yon", -10},
            {"Yon", 2147483647, 2147483647, "yon", 2147483648.0},
            {"Yon", 800, 800, "yon", 800},
            {"FieldOfView", 200, 160, "fov", degrees(160)},
            {"FieldOfView", 1, 5, "fov", degrees(5)},
            {"FieldOfView", 90, 90, "fov", degrees(90)},
            {"FogStart", 0, 0},
            {"FogStart", -4, 0},
            {"FogStart", 30, 30},
        }
        for _, c in ipairs(cases) do
            local name, set, read, field, engine = table.unpack(c)
            space[name] = set
            assert(space[name] == read, name .. " " .. set .. " reads " .. space[name])
            if field then
                local got = Engine.Camera(h)[field]
                assert(Near(got, engine, 1e-6), name .. " " .. set .. ": camera " .. field .. " " .. got)
            end
        end
        assert(Engine.Camera(h).hither == 7 and Engine.Camera(h).aspect == 1)
    )lua"), "");
}

// Settings made before the first redraw have no camera to go to, so they are stored and applied
// when the view is made.
TEST_F(ViewTest, SettingsMadeBeforeTheEngineViewShapeIt) {
    // A Yon of 0 still reads 0 although the view is made with 10000, so the replacement is not
    // written back. The field of view of 400 is already held to 160 when read before the redraw.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {Hither = 0, Yon = 0, FieldOfView = 400, SkyColor = 0x804020,
                                                    Wireframe = true})
        assert(space.Hither == 0 and space.Yon == 0 and space.FieldOfView == 160 and space.Wireframe)
        win:Redraw()
        local h = space:ViewHandle()
        local c = Engine.Camera(h)
        assert(c.hither == 0.5 and c.yon == 10000, "a far plane of 0 is made at 10000")
        assert(Near(c.fov, 160 * 0.0174532925))
        assert(Engine.Renderer(h) == "wrfr")
        local a, r, g, b = Engine.ClearColor(h)
        assert(a == 0 and Near(r, 0x80 / 255) and Near(g, 0x40 / 255) and Near(b, 0x20 / 255))
    )lua"), "");
}

// The same handle is used throughout, so the renderer has to be exchanged inside the existing
// view, and no redraw is needed for the change to show.
TEST_F(ViewTest, WireframeTogglesTheLiveRenderer) {
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        win:Redraw()
        local h = space:ViewHandle()
        assert(Engine.Renderer(h) == "ctwn")
        space.Wireframe = true
        assert(Engine.Renderer(h) == "wrfr" and space.Wireframe)
        space.Wireframe = false
        assert(Engine.Renderer(h) == "ctwn" and not space.Wireframe)
    )lua"), "");
}

// Fog begins at the farther of Hither and FogStart, and takes the sky colour.
TEST_F(ViewTest, FogStartsAtHitherOrFogStartInTheSkyColour) {
    // The start is the larger of the two settings: (Hither 1, FogStart 1) gives 1, while (1, 40),
    // (40, 1) and (10, 40) all give 40 and so must match. The box's front face is 45 away, so a
    // hither plane at 40 does not cut it off. The red box has no green of its own, which makes the
    // default sky's green a measure of the fog; with a pure blue sky that green must drop to 0.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100, Yon = 100, Hither = 1,
                                                    FogStart = 1, FogVisible = true})
        space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
        win:Redraw()
        -- the sky's green in the red box: the more, the foggier
        local function fog()
            space:Update()
            return select(2, Channels(space:GetPicture():Pixel(50, 50)))
        end
        local early = fog()
        space.FogStart = 40
        local late = fog()
        assert(late < early - 40, early .. " " .. late)
        space.FogStart = 1
        space.Hither = 40
        assert(Near(fog(), late, 2), "the hither plane holds the fog back")
        space.Hither = 1
        assert(Near(fog(), early, 2))
        space.FogStart = 40
        space.Hither = 10
        assert(Near(fog(), late, 2), "a nearer hither plane leaves the fog at FogStart")

        space.SkyColor = 0x0000FF
        local a, r, g, b = Engine.ClearColor(space:ViewHandle())
        assert(a == 0 and r == 0 and g == 0 and b == 1)
        local _, fg, fb = Channels(space:GetPicture():Pixel(50, 50))
        assert(fg == 0 and fb > 0, "the fog took the new sky colour")
    )lua"), "");
}

}  // namespace
}  // namespace orvex::view_test
