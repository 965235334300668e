// Lights through scripts: the Light3D rules, the control's ambient and flood
// lights, the light list, and what reaches the engine's light group, read
// back by the view handle.
#include "ScriptedViewFixture.h"

namespace orvex::view_test {
namespace {

using LightsTest = ScriptedViewTest;

// Attenuation is held to 0 through 2, so 5 reads 2 and -1 reads 0. Brightness is a percentage and
// keeps what it is given, 150 and -20 included. Position gives back the vector it was handed,
// which is what lets the tests below move a light by editing that vector.
TEST_F(LightsTest, ALightStartsWhiteAtFullBrightnessAndClampsOnlyItsAttenuation) {
    EXPECT_EQ(Run(R"lua(
        local light = Light3D.new()
        assert(light.Brightness == 100 and light.LightColor == 0xFFFFFF and light.Attenuation == 1)
        assert(light.Position == nil and light.Direction == nil)
        for _, case in ipairs({{5, 2}, {-1, 0}, {0, 0}, {2, 2}, {1, 1}}) do
          light.Attenuation = case[1]
          assert(light.Attenuation == case[2], case[1] .. " reads " .. light.Attenuation)
        end
        light.Brightness = 150
        assert(light.Brightness == 150)
        light.Brightness = -20
        assert(light.Brightness == -20)
        local p = Vector3D.new(1, 2, 3)
        light.Position = p
        assert(light.Position == p)
    )lua"),
              "");
}

// The engine's list begins with the ambient and the flood light, so a script's own lights start at
// index 3 throughout these tests. Of the four added, the one with neither vector and the one with
// both make no engine light, and the other two follow in list order. Brightness 100 arrives as 1,
// and the direction (0, 0, -2) as a unit vector.
TEST_F(LightsTest, TheVectorsSetDecideWhetherALightIsAPointOrDirectionalLightOrNone) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local point, directional, neither, both = Light3D.new(), Light3D.new(), Light3D.new(), Light3D.new()
        point.Position = Vector3D.new(1, 2, 3)
        directional.Direction = Vector3D.new(0, 0, -2)
        both.Position = Vector3D.new(1, 1, 1)
        both.Direction = Vector3D.new(1, 0, 0)
        for _, light in ipairs({neither, point, both, directional}) do view:AddLight(light) end
        win:Redraw()
        local lights = Engine.Lights(view:ViewHandle())
        assert(#lights == 4, #lights .. " lights")
        assert(lights[1].kind == "ambient" and lights[2].kind == "directional")
        local p, d = lights[3], lights[4]
        assert(p.kind == "point" and p.x == 1 and p.y == 2 and p.z == 3 and p.attenuation == 1)
        assert(p.on and p.brightness == 1 and p.r == 1 and p.g == 1 and p.b == 1)
        assert(d.kind == "directional" and d.x == 0 and d.y == 0 and d.z == -1 and d.on)
    )lua"),
              "");
}

// The id stays the same through off and on again: the engine light is changed, not replaced.
// Brightness is divided by 100 without a clamp, so 150 arrives as 1.5. The colour splits into
// bytes, red on top: 0x33, 0x66 and 0x99 over 255 give 0.2, 0.4 and 0.6.
TEST_F(LightsTest, BrightnessZeroSwitchesTheLightOffAndKeepsIt) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local light = Light3D.new()
        light.Position = Vector3D.new(0, 0, 0)
        view:AddLight(light)
        win:Redraw()
        local made = Engine.Lights(view:ViewHandle())[3]
        light.Brightness = 0
        win:Redraw()
        local off = Engine.Lights(view:ViewHandle())[3]
        assert(off.id == made.id and not off.on and off.brightness == 0)
        light.Brightness = 150
        light.LightColor = 0x336699
        light.Attenuation = 2
        win:Redraw()
        local on = Engine.Lights(view:ViewHandle())[3]
        assert(on.id == made.id and on.on and on.brightness == 1.5 and on.attenuation == 2)
        assert(Near(on.r, 0x33 / 255) and Near(on.g, 0x66 / 255) and Near(on.b, 0x99 / 255))
    )lua"),
              "");
}

// A brightness below zero counts as off, just as zero does, but the light is still made and takes
// its place in the group. The value is passed on as it is, -5 becoming -0.05.
TEST_F(LightsTest, ALightMadeWhileOffStartsOff) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local light = Light3D.new()
        light.Brightness = -5
        light.Direction = Vector3D.new(1, 0, 0)
        view:AddLight(light)
        win:Redraw()
        local made = Engine.Lights(view:ViewHandle())[3]
        assert(made.kind == "directional" and not made.on and Near(made.brightness, -0.05))
    )lua"),
              "");
}

// Settings the engine refuses make no light; it is made once they are sound.
TEST_F(LightsTest, ALightAtNoNumberIsMadeOnceItHasOne) {
    // The refused light stays in the view's list, and each redraw tries again, so it appears once
    // X is 1 without being added anew. A light that already exists is not taken away when its
    // position turns unsound: with Y no number it stays at (1, 0, 0).
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local light, p = Light3D.new(), Vector3D.new(math.huge, 0, 0)
        light.Position = p
        view:AddLight(light)
        win:Redraw()
        assert(#Engine.Lights(view:ViewHandle()) == 2)
        p.X = 1
        win:Redraw()
        local lights = Engine.Lights(view:ViewHandle())
        assert(#lights == 3 and lights[3].x == 1)
        p.Y = 0 / 0
        win:Redraw()
        lights = Engine.Lights(view:ViewHandle())
        assert(#lights == 3 and lights[3].x == 1 and lights[3].y == 0, "the last sound place is kept")
    )lua"),
              "");
}

// The only redraw comes first, so these properties reach the engine as they are set, unlike those
// of a Light3D, which wait for a redraw. They are clamped to 0 through 100: 150 arrives as 1, and
// -5 becomes 0 and switches the flood off. A colour set while its light is off is sent as well.
TEST_F(LightsTest, TheAmbientAndFloodPropertiesClampAndReachTheirLights) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        win:Redraw()
        view.AmbientLight = 150
        assert(view.AmbientLight == 100)
        view.FloodLight = -5
        assert(view.FloodLight == 0)
        view.AmbientColor = 0xFF0000
        view.FloodColor = 0x00FF00
        assert(view.AmbientColor == 0xFF0000 and view.FloodColor == 0x00FF00)
        local lights = Engine.Lights(view:ViewHandle())
        local ambient, flood = lights[1], lights[2]
        assert(ambient.on and ambient.brightness == 1 and ambient.r == 1 and ambient.g == 0)
        assert(not flood.on and flood.brightness == 0 and flood.g == 1 and flood.r == 0)
        view.AmbientLight = 0
        view.FloodLight = 45
        lights = Engine.Lights(view:ViewHandle())
        assert(not lights[1].on and lights[1].brightness == 0)
        assert(lights[2].on and Near(lights[2].brightness, 0.45))
    )lua"),
              "");
}

// The engine keeps the old place until a redraw compares the vector's values with it, so X is
// still 1 right after the edit. A different vector object is only another source of values and
// leaves the engine light's id as it was. The direction edited to (3, -3, 0) is made unit length
// again before it is sent, giving 0.707 and -0.707.
TEST_F(LightsTest, ChangingTheHeldPositionMovesTheLightAtTheNextRedraw) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local light = Light3D.new()
        local p = Vector3D.new(1, 2, 3)
        light.Position = p
        view:AddLight(light)
        win:Redraw()
        p.X = 5
        assert(Engine.Lights(view:ViewHandle())[3].x == 1)
        win:Redraw()
        local moved = Engine.Lights(view:ViewHandle())[3]
        assert(moved.x == 5 and moved.y == 2 and moved.z == 3)
        -- Another vector in its place keeps the engine light.
        light.Position = Vector3D.new(7, 8, 9)
        win:Redraw()
        local replaced = Engine.Lights(view:ViewHandle())[3]
        assert(replaced.id == moved.id and replaced.x == 7 and replaced.z == 9)
        local d = Vector3D.new(0, -3, 0)
        local directional = Light3D.new()
        directional.Direction = d
        view:AddLight(directional)
        win:Redraw()
        d.X = 3
        win:Redraw()
        local turned = Engine.Lights(view:ViewHandle())[4]
        assert(Near(turned.x, math.sqrt(0.5)) and Near(turned.y, -math.sqrt(0.5)))
    )lua"),
              "");
}

// Nothing sent yet is not a place at the origin: a move there is sent too.
TEST_F(LightsTest, APointLightMovesToTheOrigin) {
    // Each step ends at zero by another way: X edited from 100, a new vector after (0, 7, 0), and
    // a light made at the origin, moved to Z 3 and back. If the last place sent started out as
    // zeros, the first moves would look like no change and be dropped. Drawn redraws before it
    // reads, so each comparison covers exactly one redraw.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        -- The place the engine light at a position of the group has after a redraw.
        local function Drawn(position)
          win:Redraw()
          local at = Engine.Lights(view:ViewHandle())[position]
          return string.format("%g %g %g", at.x, at.y, at.z)
        end
        local light, p = Light3D.new(), Vector3D.new(100, 0, 0)
        light.Position = p
        view:AddLight(light)
        assert(Drawn(3) == "100 0 0")
        p.X = 0
        assert(Drawn(3) == "0 0 0", "moved in place")
        light.Position = Vector3D.new(0, 7, 0)
        assert(Drawn(3) == "0 7 0")
        light.Position = Vector3D.new(0, 0, 0)
        assert(Drawn(3) == "0 0 0", "a new vector")
        -- A light made at the origin and moved back there.
        local other = Light3D.new()
        other.Position = Vector3D.new(0, 0, 0)
        view:AddLight(other)
        assert(Drawn(4) == "0 0 0")
        other.Position.Z = 3
        assert(Drawn(4) == "0 0 3")
        other.Position.Z = 0
        assert(Drawn(4) == "0 0 0", "back at the origin")
    )lua"),
              "");
}

// One light listed by several views lights each of them with what it is now.
TEST_F(LightsTest, ALightSharedByViewsLightsEveryOne) {
    // Listed takes off the ambient and flood lights, so n counts the shared light alone. Every
    // view has a group of its own and catches up at its own redraw, which means a change seen by
    // the first view must not count as done for the others. The light leaves with a drawn before b
    // and returns with b before a, so the result cannot hang on which view draws first.
    EXPECT_EQ(Run(R"lua(
        local function Listed(view)
          local lights = Engine.Lights(view:ViewHandle())
          return #lights - 2, lights[3]
        end
        -- Added to both before either draws.
        local winA, a = Scene(32, 32)
        local winB, b = Scene(32, 32)
        local light = Light3D.new()
        light.Direction = Vector3D.new(0, -1, 0)
        a:AddLight(light)
        b:AddLight(light)
        winA:Redraw()
        winB:Redraw()
        for name, view in pairs({a = a, b = b}) do
          local n, first = Listed(view)
          assert(n == 1 and first.kind == "directional", name .. " lit by " .. n)
        end
        -- Added to a view that has not drawn yet, after it was made.
        local winC, c = Scene(32, 32)
        c:AddLight(light)
        winC:Redraw()
        local n, first = Listed(c)
        assert(n == 1 and first.kind == "directional" and first.y == -1, "c lit by " .. n)
        -- A change of kind reaches every view, with the light's settings.
        light.Direction = nil
        light.Position = Vector3D.new(0, 4, 0)
        light.LightColor = 0xFF0000
        light.Brightness = 50
        for _, pair in ipairs({{winA, a}, {winB, b}, {winC, c}}) do
          pair[1]:Redraw()
          local n, now = Listed(pair[2])
          assert(n == 1 and now.kind == "point" and now.y == 4, "kind " .. now.kind)
          assert(now.r == 1 and now.g == 0 and Near(now.brightness, 0.5))
        end
        -- Without a kind it leaves every view; with one again it comes back.
        light.Direction = Vector3D.new(1, 0, 0)
        winA:Redraw()
        winB:Redraw()
        assert(Listed(a) == 0 and Listed(b) == 0)
        light.Position = nil
        winB:Redraw()
        winA:Redraw()
        for _, view in ipairs({a, b}) do
          local n, now = Listed(view)
          assert(n == 1 and now.kind == "directional" and now.x == 1)
        end
        -- Taken out of one view, it still lights the others.
        b:RemoveLight(light)
        winA:Redraw()
        winB:Redraw()
        assert(Listed(a) == 1 and Listed(b) == 0)
    )lua"),
              "");
}

// A point light cannot become a directional one, so the change makes a new engine light, with a
// new id, at the old index 3; the second light keeps its id at 4. Position is cleared and
// Direction set with no redraw between. A redraw in the middle would find the light without a
// kind, and it would come back at the end instead.
TEST_F(LightsTest, AChangeOfKindReplacesTheEngineLightInItsPlace) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local first, second = Light3D.new(), Light3D.new()
        first.Position = Vector3D.new(1, 0, 0)
        second.Position = Vector3D.new(2, 0, 0)
        view:AddLight(first)
        view:AddLight(second)
        win:Redraw()
        local before = Engine.Lights(view:ViewHandle())
        first.Position = nil
        first.Direction = Vector3D.new(0, 1, 0)
        win:Redraw()
        local after = Engine.Lights(view:ViewHandle())
        assert(#after == 4 and after[3].kind == "directional" and after[3].id ~= before[3].id)
        assert(after[4].id == before[4].id)
    )lua"),
              "");
}

// The engine light of a light left with both vectors, or with neither,
// leaves the group; it comes back at the end once the light has a kind again.
TEST_F(LightsTest, ALightLeftWithoutAKindStopsLighting) {
    // The group's order can part from the list's: the first light leaves because it has both
    // vectors, and when it returns it stands at index 4, behind the third light, though it is
    // still entry 0 of the list. LightCount stays 3 all along, since losing its kind takes a light
    // out of the group only.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local lights = {}
        for i = 1, 3 do
          lights[i] = Light3D.new()
          lights[i].Position = Vector3D.new(i, 0, 0)
          view:AddLight(lights[i])
        end
        win:Redraw()
        lights[1].Direction = Vector3D.new(0, 0, 1)
        lights[2].Position = nil
        win:Redraw()
        local left = Engine.Lights(view:ViewHandle())
        assert(#left == 3 and left[3].x == 3, #left .. " lights")
        lights[1].Position = nil
        win:Redraw()
        local back = Engine.Lights(view:ViewHandle())
        assert(#back == 4 and back[3].x == 3 and back[4].kind == "directional")
        assert(view.LightCount == 3)
    )lua"),
              "");
}

// List indices start at 0. A nil entry takes up an index and counts, but has no engine light. With
// two entries, 2, -1 and 1000 are all out of range: reading gives nil, and removing or setting
// changes nothing. RemoveLight(nil) takes out the nil entry, so the light moves from index 1 to 0
// while the group stays as it was; RemoveLight(0) then empties the group's part without a redraw.
TEST_F(LightsTest, NilEntriesCountAndIndicesOutOfRangeDoNothing) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        view:AddLight(nil)
        local light = Light3D.new()
        light.Direction = Vector3D.new(1, 0, 0)
        view:AddLight(light)
        assert(view.LightCount == 2 and view:Light(0) == nil and view:Light(1) == light)
        win:Redraw()
        assert(#Engine.Lights(view:ViewHandle()) == 3)
        for _, index in ipairs({view.LightCount, -1, 1000}) do
          assert(view:Light(index) == nil)
          view:RemoveLight(index)
          view:SetLight(index, light)
        end
        assert(view.LightCount == 2 and view:Light(1) == light)
        view:RemoveLight(nil)
        assert(view.LightCount == 1 and view:Light(0) == light)
        assert(#Engine.Lights(view:ViewHandle()) == 3)
        view:RemoveLight(0)
        assert(view.LightCount == 0 and #Engine.Lights(view:ViewHandle()) == 2)
    )lua"),
              "");
}

// Adding a light that already has an engine light puts it into the group at once, so indices 3 and
// 5 carry one id. RemoveLight with a light takes its last entry: the list of light, other, light
// becomes light, other. The group read straight after holds only the other light, so both places
// of the removed one went together.
TEST_F(LightsTest, TheSameLightTwiceLeavesTheGroupWithItsLaterEntry) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local light, other = Light3D.new(), Light3D.new()
        light.Position = Vector3D.new(0, 5, 0)
        other.Position = Vector3D.new(0, 6, 0)
        view:AddLight(light)
        view:AddLight(other)
        win:Redraw()
        view:AddLight(light)  -- it has an engine light: it lights twice at once
        local lights = Engine.Lights(view:ViewHandle())
        assert(view.LightCount == 3 and #lights == 5 and lights[5].id == lights[3].id)
        view:RemoveLight(light)
        assert(view.LightCount == 2 and view:Light(0) == light and view:Light(1) == other)
        lights = Engine.Lights(view:ViewHandle())
        assert(#lights == 3 and lights[3].y == 6)
    )lua"),
              "");
}

// SetLight works on the group right away; no redraw follows the first. Replacing entry 0 takes a's
// engine light out and puts b's in a second time, so both places read x = 2. Setting entry 1 to
// nil then takes b's engine light out of both places, though entry 0 still names b, which leaves
// the ambient and flood lights alone.
TEST_F(LightsTest, SettingAnEntryTradesTheLightsInTheGroup) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local a, b = Light3D.new(), Light3D.new()
        a.Position = Vector3D.new(1, 0, 0)
        b.Position = Vector3D.new(2, 0, 0)
        view:AddLight(a)
        view:AddLight(b)
        win:Redraw()
        view:SetLight(0, b)
        assert(view:Light(0) == b and view:Light(1) == b)
        local lights = Engine.Lights(view:ViewHandle())
        assert(#lights == 4 and lights[3].x == 2 and lights[4].x == 2)
        view:SetLight(1, nil)
        assert(#Engine.Lights(view:ViewHandle()) == 2 and view:Light(1) == nil)
    )lua"),
              "");
}

// The property reads back the vector as held, here one of length 0.85, while the engine gets it at
// unit length. Editing (0, 0, 4) to (0, 4, 4) arrives as 0.707 in Y and Z. With nil there is
// nothing to send, so the engine's flood light keeps its last direction and does not return to the
// starting one.
TEST_F(LightsTest, ANilFloodDirectionLeavesTheFloodLightWhereItPointed) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local start = view.FloodDirection
        assert(Near(start.X, 0.18) and Near(start.Y, -0.8) and Near(start.Z, 0.22))
        view.FloodDirection = Vector3D.new(0, 0, 4)
        win:Redraw()
        view.FloodDirection.Y = 4
        win:Redraw()
        local flood = Engine.Lights(view:ViewHandle())[2]
        assert(flood.kind == "directional" and Near(flood.y, math.sqrt(0.5)) and Near(flood.z, math.sqrt(0.5)))
        view.FloodDirection = nil
        win:Redraw()
        flood = Engine.Lights(view:ViewHandle())[2]
        assert(Near(flood.y, math.sqrt(0.5)) and Near(flood.z, math.sqrt(0.5)))
    )lua"),
              "");
}

// ViewHandle is 0 until the first redraw, so there is no group to change yet. Two adds, a removal
// and a set leave one entry, and the first redraw builds the group from that: three lights, not
// four. The properties set early are kept and applied then, AmbientLight 20 arriving as 0.2.
TEST_F(LightsTest, ListChangesBeforeTheFirstRedrawOnlyChangeTheList) {
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local light = Light3D.new()
        light.Position = Vector3D.new(0, 1, 0)
        view:AddLight(light)
        view:AddLight(light)
        view:RemoveLight(light)
        view:SetLight(0, light)
        view.AmbientLight = 20
        view.FloodColor = 0x0000FF
        assert(view.LightCount == 1 and view:ViewHandle() == 0)
        win:Redraw()
        local lights = Engine.Lights(view:ViewHandle())
        assert(#lights == 3 and lights[3].kind == "point" and Near(lights[1].brightness, 0.2))
    )lua"),
              "");
}

// The light's engine light ends with the engine run of the view that made
// it; the next view makes it a new one.
TEST_F(LightsTest, ALightOutlivingItsViewLightsTheNextOne) {
    // The light is a global so that it outlives this chunk and the next Run can use it, while the
    // window and view are local. Closing the window must stop the engine; otherwise the second
    // part would not show a light crossing from one engine run to the next.
    EXPECT_EQ(Run(R"lua(
        light = Light3D.new()
        light.Direction = Vector3D.new(0, -1, 0)
        local win, view = Scene(32, 32)
        view:AddLight(light)
        win:Redraw()
        win:Close()
        assert(not Engine.Running(), "the view was the engine's last user")
    )lua"),
              "");
    // Nothing is set on the light again: its direction has to come from the Light3D itself, since
    // the engine light made before went with the earlier run. Clearing the global at the end lets
    // the light be collected.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        view:AddLight(light)
        win:Redraw()
        local lights = Engine.Lights(view:ViewHandle())
        assert(#lights == 3 and lights[3].kind == "directional" and lights[3].y == -1)
        light = nil
    )lua"),
              "");
}

// In the design environment, and after close, the light methods keep the
// list alone; the instance gives back its locks when it goes.
TEST_F(LightsTest, WithoutAnEngineViewOnlyTheListChanges) {
    // The view object is still held after its window closed. Its list and properties go on
    // working, but whatever needs the engine answers with nothing: picks give nil, and InView is
    // false even for a sphere straight ahead.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        win:Redraw()
        win:Close()
        local light = Light3D.new()
        light.Position = Vector3D.new(0, 0, 0)
        view:AddLight(light)
        view.AmbientLight = 50
        assert(view.LightCount == 1 and view:Light(0) == light and view.AmbientLight == 50)
        assert(view:FindObject(16, 16) == nil and view:FindPoint(16, 16) == nil)
        assert(not Bounds3D.new(Vector3D.new(0, 0, -10), 1):InView(view))
    )lua"),
              "");
    // Starts over in the design environment; the objects of the script above are not used again.
    Start(false);
    // The clamps hold for properties passed in when the control is made too: 150 becomes 100 and
    // -1 becomes 0. Here even a redraw leaves ViewHandle at 0, so the list is all the light
    // methods can change. With the light added twice, removing index 0 leaves the other entry.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(32, 32)
        local view = win:AddControl("OrvexSpace", {AmbientLight = 150, FloodLight = -1})
        assert(view.AmbientLight == 100 and view.FloodLight == 0)
        local light = Light3D.new()
        view:AddLight(light)
        view:AddLight(light)
        view:RemoveLight(0)
        assert(view.LightCount == 1 and view:Light(0) == light)
        win:Redraw()
        assert(view:ViewHandle() == 0 and view:FindObject(16, 16) == nil)
        assert(not Bounds3D.new(Vector3D.new(0, 0, -10), 1):InView(view))
    )lua"),
              "");
}

// A red cube turned a quarter of a right angle either way from the camera:
// the face toward the point light on the left is the brighter one.
TEST_F(LightsTest, ALitFaceIsBrighterTowardAPointLight) {
    // Turned by 45 degrees, the cube shows two faces that meet in the middle column, and pixels 24
    // and 40 lie eight to either side of it. Ambient 10 and flood 0 leave the point light as the
    // main source, so the faces must differ by more than 60 of 255. Little green and blue shows
    // that the pixel is on the red cube and not the backdrop. Switching the light off must darken
    // the left face by as much, which ties the difference to this light.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        view.AmbientLight = 10
        view.FloodLight = 0
        local cube = Box(4, 0, 0, -10, {1, 0, 0})
        cube:Yaw(math.pi / 4)
        view.Objects:Append(cube)
        local light = Light3D.new()
        light.Position = Vector3D.new(-30, 0, -10)
        light.Attenuation = 0
        view:AddLight(light)
        local picture = win:Picture()
        local left, right = picture:Pixel(24, 32), picture:Pixel(40, 32)
        local function red(c) return (c >> 16) & 255 end
        local function others(c) return (c >> 8) & 255, c & 255 end
        assert(red(left) > red(right) + 60, string.format("left %06X right %06X", left, right))
        local g, b = others(left)
        assert(g < 16 and b < 16, string.format("left %06X", left))
        light.Brightness = 0
        view:Update()
        picture = win:Picture()
        assert(red(picture:Pixel(24, 32)) < red(left) - 60)
    )lua"),
              "");
}

// Closing the window releases every light, the background and the scene.
TEST_F(LightsTest, AWindowClosedWithLightsAndABackgroundLeavesNothing) {
    // The list holds one light twice and a nil entry, so the release has to cope with a repeated
    // light and with an entry that has none. The script still holds the view after the close and
    // can see that its list is empty and its background gone.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(32, 32)
        local light = Light3D.new()
        light.Position = Vector3D.new(0, 0, 0)
        view:AddLight(light)
        view:AddLight(light)
        view:AddLight(nil)
        view.Background = Box(1, 0, 0, -5)
        view.Objects:Append(Box(1, 0, 0, -8))
        win:Redraw()
        win:Close()
        assert(view.LightCount == 0 and view.Background == nil)
    )lua"),
              "");
}

}  // namespace
}  // namespace orvex::view_test
