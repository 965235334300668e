// What a script cannot do to the binding, with or without `debug`: spoil
// the fields of class tables, pass one kind of userdata for another, reach
// the host with names cut short at a NUL byte, or run the binding out of C
// stack with a deep chain of classes.
#include "LuaFixture.h"

namespace orvex::host::testing {
namespace {

// GoogleTest builds the test's name from `name`, so a name must be unique in the table and hold
// only letters, digits and underscores.
struct Chunk {
    const char* name;
    // A chunk reports failure by raising an error, mostly through assert. Errors it expects are
    // caught with pcall and matched by text, so rewording a message in the binding breaks the
    // chunk that looks for it.
    const char* code;
};

class SafetyChunks : public LuaTest, public ::testing::WithParamInterface<Chunk> {};

// Every chunk gets a leak check on top of its own asserts: the host's instance count must return
// to its starting value once the Lua state is gone, however the chunk spoiled metatables and
// upvalues.
TEST_P(SafetyChunks, Run) {
    size_t before = Host::Get().LiveInstanceCount();
    EXPECT_EQ(Run(GetParam().code), "") << GetParam().code;
    // The state must close before the second count. A value whose metatable was set to nil has no
    // finalizer left to run, so its lock is given back only here.
    runtime_.reset();
    EXPECT_EQ(Host::Get().LiveInstanceCount(), before);
}

// The spoiling goes through debug.setmetatable, debug.setupvalue and plain fields, and afterwards
// ordinary use must still give right answers: with A = 1 and B set to 6, Sum is 7 even though the
// remembered members were replaced. The loop over debug.getupvalue counts upvalues until it
// returns nil, so it fits any number of them. In the helper cases, false stands for nil. The file
// gets its own metatable back because f:close() needs it. In the NUL case, a path cut short would
// end in ".png", so the chunk looks for that file.
const Chunk kChunks[] = {
    {"ClassFieldsAreCheckedNotTrusted", R"lua(
        Thing.__class = io.stdout
        local ok, e = pcall(function() Thing.Foo = 1 end)
        assert(not ok and e:find(": not a class table$"), e)
        assert(Thing.new(2).Count == 2 and Thing.nothing == nil)
        Thing.__class = Pair.__class
        assert(not pcall(Thing.subclass, Thing, "Q"))
        debug.setupvalue(Pair.new, 1, io.stdout)
        ok, e = pcall(Pair.new)
        assert(not ok and e == "not a class", e)
        assert(Tally.new(4).Made == 4)
    )lua"},
    {"UserdataKindsAreCheckedNotTrusted", R"lua(
        local v, w, f = Thing.new(), Window.new(2, 2), io.tmpfile()
        local objectMeta, windowMeta, fileMeta = debug.getmetatable(v), debug.getmetatable(w), debug.getmetatable(f)
        debug.setmetatable(v, windowMeta)
        local ok, e = pcall(function() return v.Width end)
        assert(not ok and e:find("a Window method needs a window"), e)
        assert(tostring(v) == "not a window")
        debug.setmetatable(w, objectMeta)
        ok, e = pcall(function() return w.Count end)
        assert(not ok and e:find(": not a host object$"), e)
        assert(tostring(w) == "dead object")
        ok, e = pcall(Thing.new().Remove, Thing.new(), w)
        assert(not ok and e:find("bad argument #1 to 'Remove'"), e)
        debug.setmetatable(f, objectMeta)
        ok, e = pcall(function() f.Count = 1 end)
        assert(not ok and e:find(": not a host object$"), e)
        debug.setmetatable(f, windowMeta)
        assert(not pcall(function() return f.Height end))
        debug.setmetatable(f, fileMeta)
        f:close()
        v, w = nil, nil
        collectgarbage(); collectgarbage()  -- each is finalized as what it is
        local t = Thing.new(7)
        debug.setmetatable(t, nil)  -- never finalized: its lock goes when the state closes
    )lua"},
    {"RememberedMembersYieldToClassTables", R"lua(
        local p = Pair.new(1, 2)
        assert(p.A == 1 and p:Sum() == 3)
        Pair.A = "shadow"
        function Pair:Sum() return 42 end
        assert(p.A == "shadow" and p:Sum() == 42)
        Pair.A, Pair.Sum = nil, nil
        assert(p.A == 1 and p:Sum() == 3)
        rawset(Pair, "A", 7)
        assert(p.A == 7)
        rawset(Pair, "A", nil)
        local q = Pair.new(3, 4)
        q.A = 9
        q.A = 10
        assert(q.A == 10 and p.A == 1 and q.a == 10)
    )lua"},
    {"RememberedMembersAreCheckedNotTrusted", R"lua(
        local p = Pair.new(1, 2)
        p.B = 2
        assert(p.A == 1 and p:Sum() == 3)
        local meta = debug.getmetatable(p)
        local up = 0
        while debug.getupvalue(meta.__index, up + 1) do up = up + 1 end
        for i = 1, up do debug.setupvalue(meta.__index, i, Thing.__class) end
        debug.setupvalue(meta.__newindex, 1, Thing.__class)
        debug.setupvalue(meta.__newindex, 2, Thing.__class)
        assert(p.A == 1 and p:Sum() == 3)
        p.B = 5
        assert(p.B == 5)
        debug.setupvalue(meta.__index, 1, Pair.__class)
        debug.setupvalue(meta.__index, 2, {A = Thing.__class, B = Pair.__class, Sum = 5})
        debug.setupvalue(meta.__index, 3, 250)
        debug.setupvalue(meta.__newindex, 1, Pair.__class)
        debug.setupvalue(meta.__newindex, 2, {B = Thing.__class})
        p.B = 6
        assert(p.A == 1 and p.B == 6 and p:Sum() == 7)
        local t = Thing.new(2)
        debug.setmetatable(t, meta)
        assert(t.Count == 2)
        t.Count = 3
        assert(t.Count == 3)
    )lua"},
    {"MethodHelpersWithASpoiledNameFailCleanly", R"lua(
        -- Helpers are shared by name: a spoiled one fails alone and is not handed out again.
        for _, case in ipairs{{"Add", {}}, {"Add", false}, {"SetItem", {}}, {"SetItem", false}, {"SetItem", "Set"}} do
            local t = Thing.new(2)
            local f = t[case[1]]
            debug.setupvalue(f, 1, case[2] or nil)
            local ok, e = pcall(f, t, 1, 2)
            assert(not ok and e == "this method helper no longer names a method", e)
            assert(t[case[1]] ~= f and Thing.new(3)[case[1]] ~= f and Pair.new(1, 2).Sum ~= f)
            assert(t:Add(1) == 11, "Add")
            t:SetItem(1, 4.5)
            assert(t:Item(1) == 4.5, "SetItem")
        end
    )lua"},
    {"DeepClassChainsAreWalkedInALoop", R"lua(
        local C = Thing
        for i = 1, 300 do C = C:subclass("Deep" .. i) end
        function Thing:Helper() return 5 end
        local o = C.new(3)
        assert(o.missing == nil and C.missing == nil)
        assert(o.Count == 3 and o:Helper() == 5 and C.Helper == Thing.Helper and o:Add(1) == 11)
        function C:Ping(x) return x + 1 end
        assert(o:Fire(4) == 5)
    )lua"},
    {"SavingToAPathWithANulByteWritesNothing", R"lua(
        local dir = os.tmpname()
        os.remove(dir)
        local pic = Picture.new(2, 2)
        assert(pic:Save(dir .. ".png\0.txt") == false)
        assert(io.open(dir .. ".png") == nil)
        local none, why = Picture.load(dir .. ".png\0.txt")
        assert(none == nil and why == "a PNG path cannot hold NUL bytes", why)
    )lua"},
};

// The generator replaces GoogleTest's default index with the case's name, so a single chunk can be
// picked with a filter and a failure names the rule that broke.
INSTANTIATE_TEST_SUITE_P(Lua, SafetyChunks, ::testing::ValuesIn(kChunks),
                         [](const ::testing::TestParamInfo<Chunk>& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* code;
    const char* message;  // the error's first line, after "test:N: "
};

class SafetyErrors : public LuaTest, public ::testing::WithParamInterface<ErrorCase> {};

// Compares the whole message, not a part of it, so a changed wording or an added detail fails the
// case.
TEST_P(SafetyErrors, NameTheProblem) {
    std::string e = ErrorOf(GetParam().code);
    // In "test:1: Thing member names..." the first colon is followed by a digit, so the first ": "
    // is the one after the line number. Text without ": " is compared as it is; a message that had
    // no position but held ": " itself would lose its beginning.
    size_t colon = e.find(": ");
    EXPECT_EQ(colon == std::string::npos ? e : e.substr(colon + 2), GetParam().message) << e;
}

// The doubled backslash leaves \0 for Lua to decode inside its own string. With a single one, the
// C++ literal would hold a real NUL, and the code, passed as a const char*, would end there. The
// cases cover reading, writing and defining a member, naming a class and giving a path.
const ErrorCase kErrors[] = {
    {"local x = Thing.new()['Count\\0junk']", "Thing member names cannot hold NUL bytes"},
    {"Thing.new()['Count\\0junk'] = 1", "Thing member names cannot hold NUL bytes"},
    {"Thing['Ping\\0junk'] = function() end", "Thing member names cannot hold NUL bytes"},
    {"Thing:subclass('A\\0B')", "a class name cannot hold NUL bytes"},
    {"FolderItem.new('/tmp/a\\0b')", "bad argument #1 to 'new' (a path cannot hold NUL bytes)"},
};

// Without a name generator these cases are numbered by position, so inserting one renumbers those
// after it; the full error is printed on failure to tell them apart.
INSTANTIATE_TEST_SUITE_P(Lua, SafetyErrors, ::testing::ValuesIn(kErrors));

}  // namespace
}  // namespace orvex::host::testing
