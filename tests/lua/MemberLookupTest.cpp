// Member look-ups are remembered (what a key names, and that the class
// tables lack it): every way a script changes a class table, an object's
// fields or a method helper is still seen on the next access, and rawset
// keeps the base library's behaviour.
#include "LuaFixture.h"

namespace orvex::host::testing {
namespace {

// One script and the name its test gets. GoogleTest needs the names to be unique within the suite
// and made of letters, digits and underscores.
struct Chunk {
    const char* name;
    const char* code;
};

// LuaTest sets up a new host and runtime for each chunk, so a class table or helper that one chunk
// changes is back to normal for the next.
class LookupChunks : public LuaTest, public ::testing::WithParamInterface<Chunk> {};

// A chunk checks itself with assert and passes when it runs to its end. The code is printed on
// failure because the traceback gives only line numbers within it.
TEST_P(LookupChunks, Run) { EXPECT_EQ(Run(GetParam().code), "") << GetParam().code; }

// The chunks read a member before changing it, often three times, so that a remembered answer
// would show if it were stale. In the first, p.A is 1 until "shadow" is set on Pair or on its
// subclass, and is 1 again once that is removed; p.a stays 1 because the shadow has the exact key
// "A". In the spoiled helper's chunk, the second fetch still yields the broken function; its
// failing call makes the third fetch build a new one.
const Chunk kChunks[] = {
    {"EveryClassTableChangeIsSeen", R"lua(
        -- Each way a key reaches a class table, on the class or one up the
        -- chain, after the member was read (and remembered) once.
        local Sub = Pair:subclass("SubPair")
        local ways = {
            function(C, k, v) C[k] = v end,
            function(C, k, v) rawset(C, k, v) end,
        }
        for _, set in ipairs(ways) do
            for _, C in ipairs{Pair, Sub} do
                local p = Sub.new(1, 2)
                for _ = 1, 3 do assert(p.A == 1 and p:Sum() == 3 and p.a == 1) end
                set(C, "A", "shadow")
                set(C, "Sum", function() return 42 end)
                assert(p.A == "shadow" and p:Sum() == 42 and p.a == 1)
                rawset(C, "A", nil); rawset(C, "Sum", nil)
                assert(p.A == 1 and p:Sum() == 3)
            end
        end
    )lua"},
    {"RawsetKeepsItsBehaviour", R"lua(
        local t = {}
        assert(rawset(t, "k", 1) == t and t.k == 1)
        local mt = setmetatable({}, {__newindex = function() error("not raw") end})
        rawset(mt, "k", 2)
        assert(rawget(mt, "k") == 2)
        local cases = {
            {function() rawset(1, "k", 1) end, "bad argument #1 to 'rawset' (table expected, got number)"},
            {function() rawset(t, "k") end, "bad argument #3 to 'rawset' (value expected)"},
            {function() rawset(t, nil, 1) end, "index is nil"},
            {function() rawset(Pair, 0 / 0, 1) end, "index is NaN"},
        }
        for _, case in ipairs(cases) do
            local ok, e = pcall(case[1])
            assert(not ok and e:find(case[2], 1, true), e)
        end
    )lua"},
    {"FieldsOfScriptObjectsShadowHelpers", R"lua(
        -- A Set helper and an unknown key are no properties: a script
        -- object's field of that name wins once it is there.
        local Bag = Thing:subclass("Bag")
        local b = Bag.new(2)
        local helper = b.SetItem
        assert(type(helper) == "function" and b.Anything == nil)
        b.SetItem = "mine"
        b.Anything = 5
        assert(b.SetItem == "mine" and b.Anything == 5)
        assert(Bag.new(1).SetItem == helper and Bag.new(1).Anything == nil)
    )lua"},
    {"KeysTooLongToRememberStillWork", R"lua(
        local Bag = Thing:subclass("Bag")
        local b = Bag.new(2)
        local long = string.rep("Long", 10)
        for _ = 1, 3 do assert(b[long] == nil) end
        b[long] = 1
        assert(b[long] == 1 and b.Count == 2)
        local ok, e = pcall(function() return Thing.new()[long] end)
        assert(not ok and e:find("Thing has no member '" .. long .. "'", 1, true), e)
    )lua"},
    {"AHelperSpoiledBeforeItIsFetchedAgainFailsOnce", R"lua(
        local t = Thing.new(2)
        local f = t.Add
        debug.setupvalue(f, 1, false)
        local again = t.Add
        local ok, e = pcall(again, t, 1)
        assert(not ok and e == "this method helper no longer names a method", e)
        assert(t.Add ~= f and t:Add(1) == 11)
    )lua"},
    {"RememberedMethodsRaiseWhatTheModuleRaises", R"lua(
        local t = Thing.new(2)
        for _ = 1, 3 do
            local ok, e = pcall(t.Item, t, 9)
            assert(not ok and e.ClassName == "OutOfBoundsException", tostring(e))
            ok, e = pcall(function() t:SetItem(-1, 2) end)
            assert(not ok and e.ClassName == "OutOfBoundsException", tostring(e))
            ok, e = pcall(t.RaisesAndDrops, t)
            assert(not ok and e.ClassName == "OutOfBoundsException", tostring(e))
            assert(t:Item(1) == 0 and t.Count == 2)
        end
    )lua"},
};

// The chunk's name replaces the index in the test name, giving for example
// Lua/LookupChunks.Run/RawsetKeepsItsBehaviour. ValuesIn copies the entries, whose pointers refer
// to string literals and so stay valid.
INSTANTIATE_TEST_SUITE_P(Lua, LookupChunks, ::testing::ValuesIn(kChunks),
                         [](const ::testing::TestParamInfo<Chunk>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::host::testing
