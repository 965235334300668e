// How long host objects live under Lua: objects that refer to each other
// only through Lua fields are collected together, while fields of objects
// the host still holds stay; a module that gives up a lock it never took
// leaves a dead Lua value, never a value for another object.
#include "LuaFixture.h"
#include "lua/Binding.h"

namespace orvex::host::testing {
namespace {

struct Cycle {
    const char* name;
    const char* make;  // Lua statements making objects that refer to each other
};

class FieldCycles : public LuaTest, public ::testing::WithParamInterface<Cycle> {};

TEST_P(FieldCycles, AreCollectedWhileTheScriptRuns) {
    std::string code = std::string(R"lua(
        local Node = Thing:subclass("Node")
        collectgarbage()
        local base = Host.LiveInstances()
        for i = 1, 200 do
            )lua") + GetParam().make + R"lua(
        end
        for i = 1, 4 do collectgarbage() end
        assert(Host.LiveInstances() == base, Host.LiveInstances() - base .. " objects left")
    )lua";
    EXPECT_EQ(Run(code), "") << GetParam().make;
}

const Cycle kCycles[] = {
    {"Self", "local a = Node.new(); a.me = a"},
    {"Pair", "local a, b = Node.new(), Node.new(); a.peer = b; b.peer = a"},
    {"ThroughATable", "local a, b = Node.new(), Node.new(); a.all = {a, b}; b.all = a.all"},
    {"HandlerCapturingItsObject", "local t = Thing.new(); t.Ping = function(self, x) return t.Count + x end"},
};

INSTANTIATE_TEST_SUITE_P(Lua, FieldCycles, ::testing::ValuesIn(kCycles),
                         [](const ::testing::TestParamInfo<Cycle>& info) { return std::string(info.param.name); });

TEST_F(LuaTest, FieldsStayWhileTheHostHoldsTheObject) {
    EXPECT_EQ(Run(R"lua(
        local Node = Thing:subclass("Node")
        local holder = Thing.new()
        collectgarbage()
        local base = Host.LiveInstances()
        do
            local a, b = Node.new(), Node.new()
            a.peer, b.peer = b, a
            a.tag, b.tag = "a", "b"
            a.Ping = function(self, x) return x * 3 + #b.tag end
            holder.Other = a
        end
        for i = 1, 4 do collectgarbage() end
        local a = holder.Other
        assert(a.tag == "a" and a.peer.tag == "b" and a.peer.peer == a)
        assert(a:Fire(2) == 7)
        assert(Host.LiveInstances() == base + 2)
        a = nil
        holder.Other = nil  -- the host lets go: the cycle is garbage now
        for i = 1, 4 do collectgarbage() end
        assert(Host.LiveInstances() == base, Host.LiveInstances() - base .. " objects left")
    )lua"), "");
}

// The host takes a lock while no binding call runs (as a module may, on its
// own): the userdata is collected before the binding hears of it, and lives
// on with its fields until the host lets go.
TEST_F(LuaTest, FieldsOutliveALockTakenBehindTheBindingsBack) {
    Host& host = Host::Get();
    size_t before = host.LiveInstanceCount();
    lua_State* L = runtime_->State();
    ASSERT_EQ(Run("local Tagged = Thing:subclass('Tagged'); x = Tagged.new(); x.tag = 'kept'"), "");
    lua_getglobal(L, "x");
    ObjectRef x = lua::ToObject(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(x, nullptr);
    host.Lock(x);
    ASSERT_EQ(Run("x = nil; collectgarbage(); collectgarbage()"), "");
    ASSERT_TRUE(host.IsLive(x));
    lua::PushObject(L, x, false);
    lua_setglobal(L, "y");
    EXPECT_EQ(Run("assert(y.tag == 'kept' and y.ClassName == 'Tagged')"), "");
    host.Unlock(x);
    EXPECT_EQ(Run("y = nil; Thing.new(); for i = 1, 4 do collectgarbage() end"), "");
    EXPECT_EQ(host.LiveInstanceCount(), before);
}

// A value made again for an object whose old value waits for its finalizer
// (here from a finalizer that runs first) takes over the old value's fields.
TEST_F(LuaTest, ANewValueTakesOverTheFieldsOfOneBeingFinalized) {
    Host& host = Host::Get();
    size_t before = host.LiveInstanceCount();
    lua_State* L = runtime_->State();
    ASSERT_EQ(Run("local Tagged = Thing:subclass('Tagged'); x = Tagged.new(); x.tag = 'kept'"), "");
    lua_getglobal(L, "x");
    static ObjectRef x;
    x = lua::ToObject(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(x, nullptr);
    lua_register(L, "again", [](lua_State* S) -> int {
        lua::PushObject(S, x, false);
        lua_setglobal(S, "y");
        return 0;
    });
    // Finalizers run in the reverse order of marking: the table's first.
    EXPECT_EQ(Run("setmetatable({}, {__gc = function() again() end}); x = nil; collectgarbage()"), "");
    EXPECT_EQ(Run("assert(y.tag == 'kept'); y = nil; for i = 1, 3 do collectgarbage() end"), "");
    EXPECT_EQ(host.LiveInstanceCount(), before);
}

TEST_F(LuaTest, ObjectsWithFieldsBalanceLocksByTheThousand) {
    Host& host = Host::Get();
    size_t before = host.LiveInstanceCount();
    ASSERT_EQ(Run(R"lua(
        local Node = Thing:subclass("Node")
        local holder = Thing.new()
        local prev
        for i = 1, 3000 do
            local n = Node.new()
            n.prev = prev
            if prev then prev.next = n end
            if i % 7 == 0 then holder.Other = n end
            if i % 5 == 0 then n.Ping = function(self, x) return n.index end end
            n.index = i
            prev = n
        end
        prev = nil
        holder = nil
    )lua"), "");
    for (int i = 0; i < 4; ++i) runtime_->Collect();
    EXPECT_EQ(host.LiveInstanceCount(), before);
    runtime_.reset();
    EXPECT_EQ(host.LiveInstanceCount(), before);
}

TEST_F(LuaTest, ALockTheModuleGaveUpLeavesADeadValue) {
    Host& host = Host::Get();
    size_t before = host.LiveInstanceCount();
    EXPECT_EQ(Run(R"lua(
        local holder = Thing.new()
        local t = Thing.new()
        t.Count = 5
        holder:Release(t)  -- the script's lock was the only one: t is gone
        assert(tostring(t) == "dead object")
        local ok, e = pcall(function() return t.Count end)
        assert(not ok and e:find("no longer alive"), e)
        ok, e = pcall(holder.Release, holder, t)
        assert(not ok and e:find("bad argument #1 to 'Release' %(Object expected%)"), e)
        for i = 1, 100 do
            local n = Thing.new()
            assert(n ~= t and n.Count == 0)
        end
    )lua"), "");
    runtime_->Collect();
    runtime_.reset();
    EXPECT_EQ(host.LiveInstanceCount(), before);
}

// Holders of locks inside the host (a window's controls, a picture's mask)
// notice when a faulty module gave theirs up: they neither call into the
// destroyed object nor take a lock from whatever is made at its address.
TEST_F(LuaTest, HostHoldersSurviveAModuleGivingUpTheirLocks) {
    Host& host = Host::Get();
    size_t before = host.LiveInstanceCount();
    EXPECT_EQ(Run(R"lua(
        local holder = Thing.new()
        local win = Window.new(40, 20)
        local pad = win:AddControl("Pad", {left = 0, top = 0, width = 10, height = 10})
        pad:Abandon()
        pad = nil
        local p, m = Picture.new(2, 2), Picture.new(2, 2)
        p.Mask = m
        holder:Release(m)
        m = nil
        collectgarbage(); collectgarbage()
        local others, win2 = {}, Window.new(40, 20)
        for i = 1, 20 do others[i] = win2:AddControl("Pad", {left = 0, top = 0, width = 10, height = 10}) end
        for i = 1, 20 do others[20 + i] = Picture.new(2, 2) end
        assert(p.Mask == nil)
        win:Redraw()
        assert(win:MouseDown(5, 5) == false)
        win:MouseUp(5, 5)
        assert(win:Picture().Width == 40)
        win:Close()
        p = nil
        collectgarbage(); collectgarbage()
        for i = 1, 20 do assert(type(others[i]:BoundsText()) == "string" and others[20 + i].Width == 2) end
        win2:Redraw()
        win2:Close()
    )lua"), "");
    runtime_->Collect();
    runtime_.reset();
    EXPECT_EQ(host.LiveInstanceCount(), before);
}


// Values made and dropped in a loop are collected at the pace of the host
// memory they hold (blocks, entries, pixels), not only of their userdata.
struct Loop {
    const char* name;
    const char* make;  // a value made and dropped
    int count, mostAlive;
};

class DroppedInALoop : public LuaTest, public ::testing::WithParamInterface<Loop> {};

TEST_P(DroppedInALoop, StayFew) {
    const Loop& loop = GetParam();
    std::string code = "local count, bound = " + std::to_string(loop.count) + ", " + std::to_string(loop.mostAlive) +
                       R"lua(
        collectgarbage()
        local base, most = Host.LiveInstances(), 0
        for i = 1, count do
            local v = )lua" + loop.make + R"lua(
            most = math.max(most, Host.LiveInstances() - base)
        end
        assert(most <= bound, most .. " alive at once")
    )lua";
    EXPECT_EQ(Run(code), "");
}

const Loop kLoops[] = {
    {"Objects", "Thing.new()", 200000, 5000},
    {"Pictures", "Picture.new(1000, 1000)", 300, 10},
};

INSTANTIATE_TEST_SUITE_P(Lua, DroppedInALoop, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

// A finalizer that runs while a value is being made (the collector steps
// inside the allocation) and fetches the same object gets that same value.
TEST_F(LuaTest, AnObjectHasOneValueEvenWhenAFinalizerFetchesIt) {
    EXPECT_EQ(Run(R"lua(
        local holder = Thing.new()
        holder.Other = Thing.new()
        do local dropped = holder.Other end
        local finalizing, armed, seen = false, false, nil
        local function fetch()
            finalizing = true
            if armed then seen = seen or holder.Other end
        end
        collectgarbage()
        collectgarbage("stop")
        collectgarbage("incremental", 100, 100, 1)  -- small steps: a few finalizers each
        for i = 1, 200 do setmetatable({}, {__gc = fetch}) end
        -- Step until finalizers run: the dropped value is cleared from the
        -- cache by then, and most finalizers still wait.
        while not finalizing do collectgarbage("step") end
        armed = true
        collectgarbage("restart")  -- the next allocation steps, running finalizers
        local v = holder.Other
        assert(seen ~= nil, "no finalizer ran while the value was made")
        assert(rawequal(seen, v), "two values of one object")
    )lua"), "");
}

std::vector<std::string> gNotes;

// Finalizers that run while the state closes can neither make values nor
// use the objects and windows they still reach.
TEST_F(LuaTest, FinalizersRunWhileClosingGetNoNewValues) {
    size_t before = Host::Get().LiveInstanceCount();
    gNotes.clear();
    lua_register(runtime_->State(), "note", [](lua_State* S) -> int {
        gNotes.emplace_back(luaL_tolstring(S, 1, nullptr));
        return 0;
    });
    ASSERT_EQ(Run(R"lua(
        holder = Thing.new()
        win = Window.new(4, 4)
        gx = setmetatable({}, {__gc = function()
            for _, f in ipairs({function() keep = Thing.new(1) end, function() Window.new(2, 2) end,
                                function() return holder.Count end, function() win:AddControl("Pad", {}) end}) do
                local ok, e = pcall(f)
                note(ok and "ran" or e:gsub("^test:%d+: ", ""))
            end
        end})
    )lua"), "");
    runtime_.reset();
    const std::string refused = "the script is ending: host objects and windows can no longer be used";
    EXPECT_EQ(gNotes, std::vector<std::string>(4, refused));
    EXPECT_EQ(Host::Get().LiveInstanceCount(), before);
}

}  // namespace
}  // namespace orvex::host::testing
