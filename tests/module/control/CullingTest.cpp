// Culling draws nothing differently: random scenes, edited between frames
// through every path that moves geometry (shared placement values changed in
// place, turns, scales, mesh points edited through their lists, members
// added and removed, shapes switched, the camera moved and its range and
// angle changed), drawn with culling on and off and compared pixel by pixel.
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "Q3Engine.h"
#include "ScriptedViewFixture.h"

namespace orvex::view_test {
namespace {

// Chunk of Lua globals that the tests run once and then drive with short scripts in the same
// state. MakeScene seeds the generator, so one seed gives one scene and one run of edits, and
// keeps it in the global scene. Draw stores a picture under a global name; Compare reads culled
// and everything, so both must be drawn first. It takes the first pixel of everything as the
// backdrop and adds the pixels unlike it to drawnPixels. drawnPixels, picksHit and
// picksHitAcrossEdits add up over the seeds of a test, and the tests check them last to show that
// something was compared.
constexpr const char* kScenes = R"lua(
local function Pick(t) return t[math.random(#t)] end
local function Color() return math.random(0, 0xFFFFFF) end

local function Square(h)
  local mesh = Trimesh.new()
  mesh.VertexCount = 4
  mesh.TriangleCount = 2
  local p = mesh:VertexPositions()
  p:SetXYZ(0, -h, -h, 0) p:SetXYZ(1, h, -h, 0) p:SetXYZ(2, h, h, 0) p:SetXYZ(3, -h, h, 0)
  local t = mesh:Triangles()
  t:SetABC(0, 0, 1, 2) t:SetABC(1, 0, 2, 3)
  mesh.RenderBackFaces = true
  return mesh
end

local Scripted = Element3D:subclass("Scripted")
function Scripted:Render(v) self.renders = (self.renders or 0) + 1 end

local function Element()
  local kind = math.random(6)
  if kind == 5 and noScripts then kind = 6 end
  local e
  if kind <= 2 then
    e = UnlitBox(math.random(1, 12), Color())
  elseif kind == 3 then
    e = Box(math.random(1, 12), 0, 0, 0, {math.random(), math.random(), math.random()})
    e:AddShapeFromString("3DMetafile ( 1 6 Normal tableofcontents0> )\nBox ( 0 30 0  0 0 30  30 0 0  -15 -15 -15 )\n")
  elseif kind == 4 then
    e = Square(math.random(1, 8))
  elseif kind == 5 then
    e = Scripted.new()
  else
    e = UnlitBox(math.random(1, 4), Color())
  end
  return e
end

local function Place(e)
  e.Position = Vector3D.new(math.random(-80, 80), math.random(-80, 80), math.random(-260, 30))
  if math.random(3) == 1 then e:Yaw(math.random() * 6) e:Pitch(math.random() * 6) e:Roll(math.random() * 6) end
  if math.random(4) == 1 then e.ScaleVector = Vector3D.new(math.random(-3, 3), math.random(1, 3), math.random(-2, 3)) end
end

function MakeScene(seed, withoutScripts)
  math.randomseed(seed)
  noScripts = withoutScripts
  local win, view = Scene(64, 48)
  view.Hither = 5
  view.Yon = math.random(100, 300)
  scene = {win = win, view = view, all = {}, shared = {}, groups = {view.Objects}}
  for i = 1, 4 do scene.shared[i] = Vector3D.new(math.random(-40, 40), math.random(-40, 40), -math.random(10, 120)) end
  for i = 1, 5 do
    local g = Group3D.new()
    Pick(scene.groups):Append(g)
    scene.groups[#scene.groups + 1] = g
  end
  for i = 1, 60 do
    local e = Element()
    Place(e)
    if math.random(5) == 1 then e.Position = Pick(scene.shared) end
    Pick(scene.groups):Append(e)
    scene.all[#scene.all + 1] = e
  end
end

function Edit()
  local s = scene
  for i = 1, 12 do
    local what = math.random(9)
    local e = Pick(s.all)
    if what == 1 then
      local v = Pick(s.shared)          -- in place, seen by every element holding it
      v.X, v.Y, v.Z = math.random(-60, 60), math.random(-60, 60), -math.random(5, 200)
    elseif what == 2 then
      e:Yaw(math.random() * 3)
    elseif what == 3 then
      e.ScaleVector.X = math.random(-4, 4)
    elseif what == 4 and ClassOf(e) == "Trimesh" then
      e:VertexPositions():SetXYZ(math.random(0, 3), math.random(-30, 30), math.random(-30, 30), math.random(-9, 9))
    elseif what == 5 then
      Pick(s.groups):Append(Element())
      local g = Pick(s.groups)
      local members = g:Count()
      if members > 0 then g:Remove(math.random(0, members - 1)) end
    elseif what == 6 and ClassOf(e) == "Object3D" then
      e.Shape = math.random(0, e.ShapeCount - 1)
    elseif what == 7 then
      local g = Pick(s.groups)
      g.Position = Vector3D.new(math.random(-30, 30), math.random(-30, 30), math.random(-30, 30))
      g:Pitch(math.random())
    elseif what == 8 then
      s.view.Camera.Position = Vector3D.new(math.random(-20, 20), math.random(-20, 20), math.random(-20, 40))
      s.view.Camera:Yaw(math.random() - 0.5)
    else
      s.view.FieldOfView = math.random(20, 110)
      s.view.Yon = math.random(60, 400)
    end
  end
end

-- Picks at random points (some outside the control) with skipping on and
-- off: the same element and the same point, exactly.
function ComparePicks(frame)
  local v = scene.view
  for i = 1, 100 do
    local x, y = math.random(-3, 66), math.random(-3, 50)
    Culling(true)
    local a, pa = v:FindObject(x, y), v:FindPoint(x, y)
    Culling(false)
    local b, pb = v:FindObject(x, y), v:FindPoint(x, y)
    local where = string.format("frame %d at %d, %d", frame, x, y)
    assert(a == b, where .. ": " .. tostring(a) .. " found, " .. tostring(b) .. " by picking everything")
    assert((pa == nil) == (pb == nil), where)
    if pa then
      assert(pa.X == pb.X and pa.Y == pb.Y and pa.Z == pb.Z,
             string.format("%s: (%g %g %g) against (%g %g %g)", where, pa.X, pa.Y, pa.Z, pb.X, pb.Y, pb.Z))
      picksHit = (picksHit or 0) + 1
    end
  end
end

-- One edit through a path a kept tree of the last pick's leaves must notice.
function EditOnce(target)
  local s = scene
  local e = target or Pick(s.all)
  local what = math.random(8)
  if what == 1 then
    e.Visible = not e.Visible
  elseif what == 2 then
    e.Position = Pick(s.shared)
  elseif what == 3 and ClassOf(e) == "Object3D" and e.ShapeCount > 0 then
    -- Edited in the engine alone, after a pick that kept the leaves.
    local handle = e:GetShapeHandle(e.Shape)
    s.view:FindObject(0, 0)
    GrowShape(handle)
  elseif what == 4 then
    local g = Pick(s.groups)
    g.Visible = not g.Visible
  elseif what == 5 then
    -- A handler given to an element the kept leaves hold as drawing nothing.
    local plain = Element3D.new()
    plain.Position = Vector3D.new(0, 0, -math.random(10, 100))
    Pick(s.groups):Append(plain)
    for i = 1, 3 do s.view:FindObject(math.random(0, 63), math.random(0, 47)) end
    plain.Render = function(self, v) SubmitSlab(v) end
  elseif what == 6 then
    Pick(s.shared).Z = -math.random(5, 200)
  elseif what == 7 then
    e.ScaleVector = Vector3D.new(math.random(1, 3), math.random(1, 3), 1)
  else
    Edit()
  end
end

-- Picks in a row with skipping on (the later ones reuse what the first
-- kept), one edit, more picks in a row, then the same points picked with
-- skipping off: the picks after the edit must find what picking everything does.
function PicksAcrossEdits(frame)
  local v = scene.view
  Culling(true)
  -- The edit goes to an element these picks found, and the picks after it
  -- come back to their points: a stale answer shows.
  local points, found, at, target = {}, {}, {}, nil
  for i = 1, 6 do
    points[i] = {math.random(0, 63), math.random(0, 47)}
    local o = v:FindObject(points[i][1], points[i][2])
    target = target or o
  end
  -- A redraw keeps what the picks kept, and carries the groups' moves over.
  if math.random(2) == 1 then scene.win:Redraw() end
  EditOnce(target)
  if math.random(2) == 1 then scene.win:Redraw() end
  for i = 7, 12 do points[i] = {math.random(-3, 66), math.random(-3, 50)} end
  for i = 1, 12 do found[i] = v:FindObject(points[i][1], points[i][2]) end
  for i = 1, 12 do at[i] = v:FindPoint(points[i][1], points[i][2]) end
  Culling(false)
  for i = 1, 12 do
    local x, y = points[i][1], points[i][2]
    local where = string.format("frame %d at %d, %d", frame, x, y)
    local b, pb = v:FindObject(x, y), v:FindPoint(x, y)
    assert(found[i] == b, where .. ": " .. tostring(found[i]) .. " found, " .. tostring(b) .. " by picking everything")
    assert((at[i] == nil) == (pb == nil), where)
    if pb then
      assert(at[i].X == pb.X and at[i].Y == pb.Y and at[i].Z == pb.Z, where)
      picksHitAcrossEdits = (picksHitAcrossEdits or 0) + 1
    end
  end
end

function Snapshot()
  local pic, pixels = scene.win:Picture(), {}
  for y = 0, pic.Height - 1 do for x = 0, pic.Width - 1 do pixels[#pixels + 1] = pic:Pixel(x, y) end end
  return pixels
end

function Draw(name)
  scene.win:Redraw()
  _G[name] = Snapshot()
end

function Compare(frame)
  local lit = 0
  for i = 1, #culled do
    if culled[i] ~= everything[i] then
      error(string.format("frame %d: pixel %d differs: %06x culled, %06x everything", frame, i - 1, culled[i],
                          everything[i]))
    end
    if culled[i] ~= everything[1] then lit = lit + 1 end
  end
  drawnPixels = (drawnPixels or 0) + lit
end
)lua";

// Culling(on): the module's switch, read at every pass.
int SetCulling(lua_State* L) {
    // On is the state without the variable, so switching on removes it and only "off" is ever
    // written. An argument of nil, or none, counts as false and switches culling off. The last
    // argument of setenv makes it replace a value already set.
    if (lua_toboolean(L, 1))
        unsetenv("ORVEX_CULLING");
    else
        setenv("ORVEX_CULLING", "off", 1);
    // The number of results left for Lua: none, so a script can use the call only as a statement.
    return 0;
}

// GrowShape(handle): adds a box from (-40, -40, -1) to (40, 40, 1) to the
// display group behind the handle, as a program holding the engine shape
// may; the handle's reference is the caller's and is given back.
int GrowShape(lua_State* L) {
    // luaL_checkinteger raises a Lua error in the calling script when the argument cannot be read
    // as an integer, so nothing below runs without a handle.
    const auto group = static_cast<TQ3GroupObject>(luaL_checkinteger(L, 1));
    // A corner followed by three edges, then no attribute sets. From (-40, -40, -1) the edges add
    // 2 along z, 80 along y and 80 along x, which puts the opposite corner at (40, 40, 1). The box
    // is centred on the shape's own origin, so it reaches 40 to each side of wherever its element
    // stands.
    const TQ3BoxData data{{-40, -40, -1}, {0, 0, 2}, {0, 80, 0}, {80, 0, 0}, nullptr, 0};
    const TQ3GeometryObject box = Q3Box_New(&data);
    Q3Group_AddObject(group, box);
    // The group holds its own reference to the box once it is added. This gives back the one from
    // Q3Box_New, so the box lives as long as the group keeps it; before the call above it would
    // have ended the box.
    Q3Object_Dispose(box);
    // Last, because the group is still used above. GetShapeHandle's reference ends here, so a
    // script passes a freshly fetched handle to each call and does not use it again.
    Q3Object_Dispose(group);
    return 0;
}

// SubmitSlab(view): a Render handler's drawing, the box GrowShape adds, into
// the view handle the handler was given.
int SubmitSlab(lua_State* L) {
    // The same rule as in GrowShape: an argument that is no integer ends the handler with a Lua
    // error before anything is submitted.
    const auto view = static_cast<TQ3ViewObject>(luaL_checkinteger(L, 1));
    const TQ3BoxData data{{-40, -40, -1}, {0, 0, 2}, {0, 80, 0}, {80, 0, 0}, nullptr, 0};
    // Submits the data directly, so no engine object is made and there is nothing to dispose of.
    // The engine takes a submission only while a pass over the view is under way, which is why
    // scripts call this from inside Render, with the view handle passed on.
    Q3Box_Submit(&data, view);
    return 0;
}

// Gives each test's Lua state the three functions above and makes sure the culling switch does not
// outlast the test.
class CullingTest : public ScriptedViewTest {
protected:
    void SetUp() override {
        ScriptedViewTest::SetUp();
        // Registered as globals after the base class has set up, since they go into the state of
        // its runtime. The scripts find them by these strings alone: SetCulling is known to them
        // as Culling, and a name changed here must change in kScenes too.
        lua_register(runtime_->State(), "Culling", &SetCulling);
        lua_register(runtime_->State(), "GrowShape", &GrowShape);
        lua_register(runtime_->State(), "SubmitSlab", &SubmitSlab);
    }
    void TearDown() override {
        // The environment belongs to the process, not to the fixture, and the random tests end
        // with Culling(false). Left at "off", the variable would reach later tests in the same
        // process, and the two at the end, which never set the switch, would draw everything and
        // pass without trying culling at all.
        unsetenv("ORVEX_CULLING");
        ScriptedViewTest::TearDown();
    }
};

// Six seeds of five frames each: frame 0 shows the scene as made, and each later one follows a
// call of Edit with its twelve random edits. The edits add up, so a bound gone stale in one frame
// can still show in a later one.
TEST_F(CullingTest, RandomScenesDrawTheSamePixelsWithAndWithoutCulling) {
    // ASSERT, because every script below calls functions this chunk defines; the loop uses EXPECT,
    // so that one failing seed does not hide the others.
    ASSERT_EQ(Run(kScenes), "");
    for (int seed = 1; seed <= 6; ++seed) {
        // The raw string's first character is the parenthesis that closes the call: seed 1 gives
        // MakeScene(1) and then the frame loop. With no second argument noScripts is nil, so
        // elements with a Render method of their own may appear in these scenes. After a failure
        // the script stops before scene = nil, which does no harm, as the next MakeScene replaces
        // the scene.
        EXPECT_EQ(Run("MakeScene(" + std::to_string(seed) + R"lua()
            for frame = 0, 4 do
              if frame > 0 then Edit() end
              -- Groups carry their moves over to members as they are drawn, and a
              -- member may share its position with elements drawn before: one
              -- drawing first, so that both compared start from the same scene.
              Culling(false)
              scene.win:Redraw()
              Culling(true)
              Draw('culled')
              Culling(false)
              Draw('everything')
              Compare(frame)
            end
            scene = nil
        )lua"),
                  "")
            << "seed " << seed;
    }
    // The scenes showed something: the comparison was not of empty pictures.
    ASSERT_EQ(Run("assert(drawnPixels > 2000, drawnPixels)"), "");
}

// Eight seeds of four frames with 100 points each, 3200 points in all. Each point is picked with
// skipping on and then off with no edit between, so only the switch can make the answers differ.
// The redraw comes before the picks, so both kinds see groups that have already carried their
// moves over.
TEST_F(CullingTest, RandomScenesPickTheSameWithAndWithoutSkipping) {
    ASSERT_EQ(Run(kScenes), "");
    // An odd seed passes true, which makes Element turn kind 5, the script element, into a plain
    // box; that holds for the elements Edit adds later as well.
    for (int seed = 1; seed <= 8; ++seed) {
        // Half the scenes hold no script element, so that picks go nearest first throughout.
        EXPECT_EQ(Run("MakeScene(" + std::to_string(seed) + ", " + (seed % 2 ? "true" : "false") + R"lua()
            for frame = 0, 3 do
              if frame > 0 then Edit() end
              Culling(false)
              scene.win:Redraw()
              ComparePicks(frame)
            end
            scene = nil
        )lua"),
                  "")
            << "seed " << seed;
    }
    // Two picks that both find nothing agree too, so only points where something was found count.
    // With no hit at all picksHit is still nil, and comparing it with 300 raises an error, which
    // fails the test as well.
    ASSERT_EQ(Run("assert(picksHit > 300, picksHit)"), "");
}

// The leaves a pick keeps for the next ones are given up whenever anything
// may have changed: edits through every path between picks in a row.
TEST_F(CullingTest, RandomScenesPickTheSameWhenEditedBetweenPicks) {
    ASSERT_EQ(Run(kScenes), "");
    // Seeds 101 to 108 give scenes other than those of the tests above. The remainder by 4 is zero
    // for 4 and 8 alone, so six of the eight scenes are made without script elements.
    for (int seed = 1; seed <= 8; ++seed) {
        // The one redraw before the loop settles the groups' moves. After it PicksAcrossEdits
        // redraws only by chance, before or after its edit, so picks are tried both on kept leaves
        // and on leaves a redraw has passed over.
        EXPECT_EQ(Run("MakeScene(" + std::to_string(100 + seed) + ", " + (seed % 4 ? "true" : "false") + R"lua()
            Culling(false)
            scene.win:Redraw()
            for frame = 1, 12 do PicksAcrossEdits(frame) end
            scene = nil
        )lua"),
                  "")
            << "seed " << seed;
    }
    // Eight seeds of twelve rounds with twelve points make 1152 comparisons, of which more than 80
    // must have found a point.
    ASSERT_EQ(Run("assert(picksHitAcrossEdits > 80, picksHitAcrossEdits)"), "");
}

// A shape edited in the engine behind the module's back (a member added to
// its group) is bounded again: what now reaches into the view is drawn.
TEST_F(CullingTest, AShapeEditedInTheEngineIsBoundedAgain) {
    // At depth 100 the view reaches about 46 to the right. The cube first stands at 200, then at
    // 60, both out of view. Grown by 40 to each side it spans 20 to 100, and pixel 60 looks at
    // about 41, inside that span. The redraw between the move and GrowShape lets the old bounds be
    // used at the new place, so only noticing the engine's edit can bring the shape into the
    // picture. The pick at the same pixel must notice it too.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local cube = UnlitBox(2, 0xFF0000, 200, 0, -100)
        view.Objects:Append(cube)
        win:Redraw()
        assert(ColorNear(win:Picture():Pixel(32, 32), 0xC8C8FF), "out of view")
        -- Its old box would still lie outside (beyond 46 to the right at this depth).
        cube.Position = Vector3D.new(60, 0, -100)
        win:Redraw()
        GrowShape(cube:GetShapeHandle(0))
        win:Redraw()
        local pixel = win:Picture():Pixel(60, 32)
        assert(not ColorNear(pixel, 0xC8C8FF), string.format("the grown shape reaches into view: %06x", pixel))
        assert(view:FindObject(60, 32) == cube)
    )lua"),
              "");
}

// Culling leaves out only what the view cannot show: a script's element is
// always asked to render, wherever it stands.
TEST_F(CullingTest, AScriptsRenderIsNeverSkipped) {
    // The element stands 1000 behind a camera that looks along -z, where a box would be left out.
    // What its Render would draw cannot be told from its position, so it has to be called. The
    // count must be exactly 1: one redraw asks once.
    EXPECT_EQ(Run(R"lua(
        local win, view = Scene(64, 64)
        local Counter = Element3D:subclass("Counter")
        function Counter:Render(v) self.renders = (self.renders or 0) + 1 end
        local behind = Counter.new()
        behind.Position = Vector3D.new(0, 0, 1000)
        view.Objects:Append(behind)
        win:Redraw()
        assert(behind.renders == 1)
    )lua"),
              "");
}

}  // namespace
}  // namespace orvex::view_test
