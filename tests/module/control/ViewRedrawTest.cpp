// Drawing: the camera placed from the Camera element only when it moved or
// turned, the background travelling with it, the rendering loop's pass limit,
// the script's Update, and what the pictures show.
#include "ViewFixture.h"

namespace orvex::view_test {
namespace {

// The module compares the camera element with what it last placed, not with what the engine camera
// holds now. That is why the 7, 7, 7 set directly on the engine survives a redraw and an Update
// and can serve as a marker for whether a placement took place.
TEST_F(ViewTest, CameraIsPlacedOnlyWhenTheCameraElementMovedOrTurned) {
    // With the half turn, the camera at (1, 2, 3) looks at (1, 2, 2), hence pz = 2. After a
    // quarter turn it looks at (0, 2, 3), hence px = 0 and pz = 3. The marker is set again before
    // the yaw, so the final reading shows that ViewHandle() alone placed the camera, with no
    // redraw in between.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        win:Redraw()
        local h = space:ViewHandle()
        -- Placed behind the module's back: a redraw with the camera element
        -- where it was leaves that placement alone.
        Engine.SetPlacement(h, 7, 7, 7, 0, 0, 0, 0, 1, 0)
        win:Redraw()
        space:Update()
        assert(select(1, Engine.Placement(h)) == 7)
        local camera = space.Camera
        camera.Position = Vector3D.new(1, 2, 3)
        win:Redraw()
        local lx, ly, lz, px, py, pz = Engine.Placement(h)
        assert(lx == 1 and ly == 2 and lz == 3 and Near(pz, 2), "moved: placed again")
        Engine.SetPlacement(h, 7, 7, 7, 0, 0, 0, 0, 1, 0)
        camera:Yaw(math.pi / 2)
        assert(space:ViewHandle() == h)  -- the handle places the camera too
        lx, ly, lz, px, py, pz = Engine.Placement(h)
        assert(lx == 1 and Near(px, 0) and Near(pz, 3), "turned a quarter: looking along -x")
    )lua"), "");
}

// Setting the camera's position does not touch the background; the drawing copies the location
// over. A script that reads the background's position between the two still sees the old one.
TEST_F(ViewTest, BackgroundTravelsWithTheCamera) {
    // The first redraw happens with the camera at the origin, so the background's X of 0 before
    // the second redraw is the position from that earlier drawing.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        local sky = Object3D.new()
        space.Background = sky
        win:Redraw()
        space.Camera.Position = Vector3D.new(5, -1, 2)
        assert(sky.Position.X == 0, "moved at the next redraw")
        win:Redraw()
        local p = sky.Position
        assert(p.X == 5 and p.Y == -1 and p.Z == 2)
    )lua"), "");
}

// Without the limit, an engine that answers retraverse for ever would keep Update from returning.
TEST_F(ViewTest, AnEngineAlwaysAskingForMoreGetsAHundredPasses) {
    // The counter goes up once a pass. The plain redraw gives 1, the endless case adds 100 to make
    // 101, and two retraverse answers followed by a final one add 3 to make 104.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        local Counter = Element3D:subclass("Counter")
        function Counter:Render(view) self.renders = (self.renders or 0) + 1 end
        local counter = Counter.new()
        space.Objects:Append(counter)
        win:Redraw()
        assert(counter.renders == 1)
        Engine.Retraverse(space:ViewHandle(), -1)
        space:Update()
        assert(counter.renders == 101, counter.renders)
        Engine.Retraverse(space:ViewHandle(), 2)
        win:Redraw()
        assert(counter.renders == 104, "two passes more, then done")
    )lua"), "");
}

// Update never makes the engine view; before the first redraw it returns without rendering a
// member. Once the view exists it draws at once, with or without a scene group.
TEST_F(ViewTest, UpdateDrawsOnlyOnceTheViewExists) {
    // The background travels with the camera, which therefore sits in the middle of the backdrop
    // cube and sees its inner sides; without RenderBackFaces they would not be drawn. The box of
    // edge 10 at x = 20 reaches 20 + 5 = 25, the maximum that Update has to bring into its bounds.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        local Counter = Element3D:subclass("Counter")
        function Counter:Render(view) self.renders = (self.renders or 0) + 1 end
        -- An Object3D draws its shape itself: the backdrop shows in the pixels.
        local function Backdrop(color)
            local backdrop = UnlitBox(10, color)
            backdrop.RenderBackFaces = true
            return backdrop
        end
        local member = Counter.new()
        space.Objects:Append(member)
        space.Background = Backdrop(0x00FF00)
        space:Update()
        assert(member.renders == nil, "nothing before the first redraw")
        win:Redraw()
        assert(member.renders == 1)

        -- Update brings the scene's bounds up to date.
        local box = UnlitBox(10, 0xFF0000, 20, 0, -50)
        box.Bounds = Bounds3D.new()
        box.Bounds.Type = 2
        space.Objects:Append(box)
        space:Update()
        assert(member.renders == 2 and Near(box.Bounds.Maximum.X, 25, 1e-3))

        space.Objects = nil
        space.Background = Backdrop(0x0000FF)
        space:Update()
        assert(win:Picture():Pixel(50, 50) == 0x0000FF, "drawn without a scene group")
    )lua"), "");
}

// A drawing that is under way refuses a second one of the same view. If it did not, the handler's
// own Update, Redraw and GetPicture calls would enter Render again without end.
TEST_F(ViewTest, AHandlerAskingTheSameViewToDrawAgainGetsNothing) {
    // During the outer GetPicture the handler runs a second time and sets picture to nil from its
    // refused inner call. The assignment happens after the outer call returns, so picture ends up
    // true, which shows that the refusal is lifted once a drawing is over.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {})
        local Greedy = Element3D:subclass("Greedy")
        function Greedy:Render(view)
            self.renders = (self.renders or 0) + 1
            space:Update()
            win:Redraw()
            self.picture = space:GetPicture()
        end
        local greedy = Greedy.new()
        space.Objects:Append(greedy)
        win:Redraw()
        assert(greedy.renders == 1 and greedy.picture == nil)
        greedy.picture = space:GetPicture() ~= nil
        assert(greedy.renders == 2 and greedy.picture)
    )lua"), "");
}

// Update and GetPicture are script calls, so a handler's close happens at
// once, in the middle of the rendering.
TEST_F(ViewTest, AHandlerMayCloseTheWindowWhileTheViewDraws) {
    // The first redraw runs with no window set, so the view is made normally and the close falls
    // inside the scripted call. The handler clears its window field before closing, so a further
    // Render cannot close twice. The red box stands after the closer in the group, leaving a
    // member to come when the view has gone. Equal object counts after the Update and GetPicture
    // rounds show that the picture capture leaves nothing extra alive.
    EXPECT_EQ(Run(R"lua(
        local Closer = Element3D:subclass("Closer")
        function Closer:Render(view)
            if self.window then
                local win = self.window
                self.window = nil
                win:Close()
            end
        end
        local left = {}
        for _, call in ipairs({"Update", "GetPicture"}) do
            local win = Window.new(100, 100)
            local space = win:AddControl("OrvexSpace", {})
            local closer = Closer.new()
            space.Objects:Append(closer)
            space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
            win:Redraw()
            closer.window = win
            space[call](space)
            assert(space:ViewHandle() == 0 and space.Objects == nil, call)
            collectgarbage()
            left[#left + 1] = Engine.LiveObjects()
        end
        assert(left[1] == left[2], "the capture left no view behind: " .. left[1] .. " " .. left[2])
    )lua"), "");
}

// The view covers x 20 to 119 and y 10 to 109, so (21, 11) and (119, 109) lie at opposite corners,
// (70, 60) at its centre and (5, 5) outside it.
TEST_F(ViewTest, PicturesShowTheSkyWhereNothingIsDrawn) {
    // The box's front face is 45 away, where half the view spans about 45 x tan 25° = 21 units.
    // Its half edge of 5 then covers about 12 pixels each side of the centre, well clear of the
    // corners where the sky is read.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(140, 120)
        local space = win:AddControl("OrvexSpace", {left = 20, top = 10, width = 100, height = 100,
                                                    SkyColor = 0x336699})
        space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
        local pic = win:Picture()
        assert(pic:Pixel(5, 5) == 0xFFFFFF, "the window around the view")
        assert(ColorNear(pic:Pixel(21, 11), 0x336699) and ColorNear(pic:Pixel(119, 109), 0x336699))
        assert(pic:Pixel(70, 60) == 0xFF0000, "the box in the middle")
        space.SkyColor = 0x102030
        space:Update()
        assert(ColorNear(win:Picture():Pixel(21, 11), 0x102030), "a live view clears to the new sky")
    )lua"), "");
}

// The boxes are pure red and the sky pure blue, so red falls and blue rises as the fog thickens,
// while green stays 0 throughout.
TEST_F(ViewTest, FogPullsColoursTowardTheSkyWithDistance) {
    // The sampled columns fall near the middle of the front faces: the near box, 18 away, covers
    // about columns 20 to 44, and the far one, 76 away, about 61 to 73. Changing the sizes or
    // positions means working these columns out again. With the fog off, the far box must return
    // to its exact red.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100, SkyColor = 0x0000FF,
                                                    Yon = 100, Hither = 1, FogVisible = true, FogStart = 1})
        local near, far = UnlitBox(4, 0xFF0000, -3, 0, -20), UnlitBox(8, 0xFF0000, 12, 0, -80)
        space.Objects:Append(near)
        space.Objects:Append(far)
        win:Redraw()
        local pic = space:GetPicture()
        local nr, _, nb = Channels(pic:Pixel(32, 50))
        local fr, fg, fb = Channels(pic:Pixel(67, 50))
        assert(nr > fr and nb < fb, string.format("near %06X far %06X", pic:Pixel(32, 50), pic:Pixel(67, 50)))
        assert(nr > 128 and fb > 128 and fg == 0)
        space.FogVisible = false
        space:Update()
        assert(space:GetPicture():Pixel(67, 50) == 0xFF0000)
    )lua"), "");
}

// Setting Wireframe changes the renderer of the live view at once, so the engine already reports
// it before the next redraw.
TEST_F(ViewTest, WireframeShowsEdgesOnly) {
    // On row 50 the front face spans about columns 38 to 62 and the back face about 40 to 60.
    // Filled, that is some 24 red pixels, above the 15 asked for; as edges it is two upright lines
    // a face, so 2 to 4 pixels. Column 44 lies inside both outlines and must show the sky.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100})
        space.Objects:Append(UnlitBox(10, 0xFF0000, 0, 0, -50))
        win:Redraw()
        local filled = space:GetPicture()
        assert(filled:Pixel(44, 50) == 0xFF0000 and CountColor(filled, 50, 0xFF0000) > 15)
        space.Wireframe = true
        assert(Engine.Renderer(space:ViewHandle()) == "wrfr")
        win:Redraw()
        local edges = win:Picture()
        assert(ColorNear(edges:Pixel(44, 50), 0xC8C8FF), "inside a face: the sky")
        local n = CountColor(edges, 50, 0xFF0000)
        assert(n >= 2 and n <= 4, n)
    )lua"), "");
}

// The cube reaches 0.3 x Yon to each side of the camera and hides what lies
// beyond it.
TEST_F(ViewTest, DebugCubeSurroundsTheCamera) {
    // With Yon at 100 the faces stand 30 away: the box at -25 ends at 27 and is seen, while at -35
    // it starts at 33 and is hidden. After the camera moves to z = 1000 the box at 975 is again 25
    // ahead; a cube left at the origin would be some 970 away, past Yon, and the corner would show
    // sky. In the second window the box of edge 100 ends at 1490 when seen and starts at 1510 when
    // hidden, either side of the face at 1500.
    EXPECT_EQ(Run(R"lua(
        local win = Window.new(100, 100)
        local space = win:AddControl("OrvexSpace", {width = 100, height = 100, Yon = 100, DebugCube = true})
        local box = UnlitBox(4, 0xFF0000, 0, 0, -25)
        space.Objects:Append(box)
        win:Redraw()
        assert(space.DebugCube)
        local pic = space:GetPicture()
        assert(pic:Pixel(50, 50) == 0xFF0000, "inside the cube")
        assert(not ColorNear(pic:Pixel(3, 3), 0xC8C8FF, 40), "a face chart instead of the sky")
        box.Position = Vector3D.new(0, 0, -35)
        space:Update()
        assert(space:GetPicture():Pixel(50, 50) ~= 0xFF0000, "beyond the cube's face")
        space.Camera.Position = Vector3D.new(0, 0, 1000)
        box.Position = Vector3D.new(0, 0, 975)
        space:Update()
        pic = space:GetPicture()
        assert(pic:Pixel(50, 50) == 0xFF0000 and not ColorNear(pic:Pixel(3, 3), 0xC8C8FF, 40),
               "the cube travels with the camera")
        space.DebugCube = false
        space:Update()
        assert(ColorNear(space:GetPicture():Pixel(3, 3), 0xC8C8FF))

        -- At the default yon of 5000 the cube is scaled by 30: its faces stand
        -- 1500 from the camera, before a box at 1440 and behind one at 1560.
        local wide = Window.new(100, 100)
        local far = wide:AddControl("OrvexSpace", {width = 100, height = 100, DebugCube = true})
        assert(far.Yon == 5000)
        local distant = UnlitBox(100, 0x00FF00, 0, 0, -1440)
        far.Objects:Append(distant)
        wide:Redraw()
        assert(far:GetPicture():Pixel(50, 50) == 0x00FF00, "inside the cube of edge 3000")
        distant.Position = Vector3D.new(0, 0, -1560)
        far:Update()
        local beyond = far:GetPicture()
        assert(beyond:Pixel(50, 50) ~= 0x00FF00, "beyond the cube's face at 1500")
        assert(not ColorNear(beyond:Pixel(50, 50), 0xC8C8FF, 40), "a face chart instead of the sky")
    )lua"), "");
}

// Each view with the cube loads six chart textures; closing it drops them,
// and the next drawing of any view frees their GL textures: open, draw and
// close, over and over, and the memory stays flat.
TEST_F(ViewTest, ViewsWithTheCubeOpenedAndClosedKeepNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // The text is spliced into the chunk as Lua source, so it has to be a Lua expression. No
    // growth reaches math.huge, so under the sanitizer the test still opens, draws and closes the
    // views but does not judge memory.
    const char* const limit = "math.huge";   // freed memory waits in quarantine: not measured
#else
    // If the charts were kept, the 24 measured views would add about 24 x 2 = 48 MB, four times
    // this limit, which leaves room for ordinary allocator noise.
    const char* const limit = "12";          // MB; each view's charts alone held about 2 MB
#endif
    // The second number in statm is the resident size in pages, and the conversion takes a page as
    // 4 KB: 25600 pages make 100 MB. The first six cycles let one-time allocations settle before
    // the baseline is taken. A closed view's textures wait for the next drawing, so the baseline
    // and the final reading both include one view's worth and the difference cancels it.
    EXPECT_EQ(Run(std::string("local limit = ") + limit + R"lua(
        local function residentMB()
            local statm = io.open("/proc/self/statm")
            local _, pages = statm:read("n", "n")
            statm:close()
            return pages * 4 / 1024
        end
        local settled
        for cycle = 1, 30 do
            local win = Window.new(100, 100)
            win:AddControl("OrvexSpace", {width = 100, height = 100, DebugCube = true})
            win:Redraw()
            win:Close()
            win = nil
            collectgarbage()
            if cycle == 6 then settled = residentMB() end
        end
        local grown = residentMB() - settled
        assert(grown < limit, string.format("grew by %.1f MB over 24 views", grown))
    )lua"), "");
}

}  // namespace
}  // namespace orvex::view_test
