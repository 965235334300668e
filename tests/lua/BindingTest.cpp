// The binding from the definition records alone: members of every kind of
// the test plugin's classes, driven from Lua.
#include "LuaFixture.h"

namespace orvex::host::testing {
namespace {

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Chunk {
    const char* name;
    const char* code;
};

// Several chunks define a script class called Tagged, and a class name can be taken only once, so
// each chunk depends on starting with a fresh runtime.
class BindingChunks : public LuaTest, public ::testing::WithParamInterface<Chunk> {};

// Run returns the error text, or an empty string on success, so a failed assert inside the chunk
// fails the test with its Lua message.
TEST_P(BindingChunks, Runs) { EXPECT_EQ(Run(GetParam().code), "") << GetParam().code; }

// In the event chunks, -1 is what Fire answers without a handler. A handler on the instance wins
// over one on its class, and a class without its own uses its superclass's: SubCounter first
// answers 2 through Counter's Ping, then -2 through the instance. A clone keeps the script class
// but neither fields nor Count, so copy:Fire(1) is 1 although c.total is 10.
// NewObjectsNeverInheritOldFields creates objects right after one is destroyed, because freed
// memory may be handed out again and fields kept by address would then reappear.
const Chunk kChunks[] = {
    {"PropertiesOfEveryType", R"lua(
        local t = Thing.new()
        assert(t.Fixed == 42 and math.type(t.Fixed) == "integer")
        t.Count = 7; assert(t.Count == 7)
        t.Ratio = 2.5; assert(t.Ratio == 2.5)
        t.Ratio = 3; assert(t.Ratio == 3.0)
        t.Flag = true; assert(t.Flag == true)
        t.Tint = 0xFF8000; assert(t.Tint == 0xFF8000)
        t.Name = "a\0b"; assert(t.Name == "a\0b" and #t.Name == 3)
        local u = Thing.new()
        t.Other = u; assert(t.Other == u)
        t.Other = nil; assert(t.Other == nil)
        t.count = 3; assert(t.Count == 3)  -- member names ignore case
    )lua"},
    {"ConstructorsByArguments", R"lua(
        local p = Pair.new(1, 2.5)
        assert(p.A == 1 and p.B == 2.5 and p:Sum() == 3.5)
        local q = Pair.new(p)
        assert(q.A == 1 and q.B == 2.5 and q ~= p)
        local z = Pair.new()
        assert(z.A == 0 and z.B == 0)
        local t = Thing.new(5)
        assert(t.Count == 5)
        local lines = Host.DebugLines()
        assert(lines[#lines] == "Thing(5, none)", lines[#lines])
        Thing.new(6, "six")
        lines = Host.DebugLines()
        assert(lines[#lines] == "Thing(6, six)")
    )lua"},
    {"BareNewRunsTheConstructorWithoutParameters", R"lua(
        assert(Tally.new().Made == 1 and Tally.new(7).Made == 7)
        local Sub = Tally:subclass("SubTally")
        assert(Sub.new().Made == 1 and Sub.new(3).Made == 3)
    )lua"},
    {"OverloadsByArgumentType", R"lua(
        local t = Thing.new()
        assert(t:Remove(3) == 1003)
        assert(t:Remove(Thing.new()) == 2000)
    )lua"},
    {"DefaultsFillMissingTrailingArguments", R"lua(
        local t = Thing.new()
        assert(t:Add(1) == 11 and t:Add(1, 2) == 3)
        assert(t:Mix() == "0000FF 0.50 1", t:Mix())
        assert(t:Mix(0x123456, 2, false) == "123456 2.00 0")
    )lua"},
    {"ByRefResultsFollowTheResult", R"lua(
        local t = Thing.new()
        local ok, high, low = t:Split(1234)
        assert(ok == true and high == 12 and math.abs(low - 0.34) < 1e-12)
        ok = t:Split(-5)
        assert(ok == false)
    )lua"},
    {"AssignableMethodRows", R"lua(
        local t = Thing.new()
        t:SetItem(2, 1.5)
        assert(t:Item(2) == 1.5)
    )lua"},
    {"StringsAndFolderItems", R"lua(
        local t = Thing.new()
        assert(t:Echo("x\0y") == "<x\0y>")
        assert(t:PathOf("/tmp/a b") == "/tmp/a b")
        local f = FolderItem.new("/tmp/c")
        assert(t:PathOf(f) == "/tmp/c" and f.Path == "/tmp/c" and tostring(f) == "/tmp/c")
    )lua"},
    {"SameObjectSameValue", R"lua(
        local t, u = Thing.new(), Thing.new()
        t.Other = u
        assert(rawequal(t.Other, u) and rawequal(t.Other, t.Other))
        assert(t ~= u)
    )lua"},
    {"HostExceptionsAreCatchable", R"lua(
        local t = Thing.new()
        local ok, e = pcall(t.Item, t, 9)
        assert(not ok and e.ClassName == "OutOfBoundsException" and tostring(e) == "OutOfBoundsException")
        ok, e = pcall(function() t:SetItem(-1, 2) end)
        assert(not ok and tostring(e) == "OutOfBoundsException")
        ok, e = pcall(function() t:Raises() end)
        assert(not ok and e.ClassName == "NilObjectException")
        ok, e = pcall(t.RaisesAndDrops, t)  -- the module let go of it: still raised
        assert(not ok and e.ClassName == "OutOfBoundsException")
    )lua"},
    {"EventHandlerOnInstance", R"lua(
        local t = Thing.new()
        assert(t:Fire(1) == -1)
        t.Ping = function(self, x) assert(self == t); return x * 2 end
        assert(t:Fire(21) == 42)
        function t:Ping(x) return x + 1 end
        assert(t:Fire(1) == 2)
        t.Ping = nil
        assert(t:Fire(1) == -1)
    )lua"},
    {"ScriptClassesHandleEventsAndKeepFields", R"lua(
        local Counter = Thing:subclass("Counter")
        function Counter:Ping(x) self.total = (self.total or 0) + x; return self.total end
        function Counter:Twice() return self.Count * 2 end
        local c = Counter.new(4)
        assert(c.Count == 4 and c:Twice() == 8)
        assert(c:Fire(5) == 5 and c:Fire(5) == 10 and c.total == 10)
        local Sub = Counter:subclass("SubCounter")
        local s = Sub.new()
        assert(s:Fire(2) == 2)
        s.Ping = function(self, x) return -x end
        assert(s:Fire(2) == -2)
        local copy = c:Clone()
        assert(copy ~= c and copy:Fire(1) == 1 and copy:Twice() == 0)
        assert(c.Ping == Counter.Ping and type(Counter.Ping) == "function")
        Counter.Ping = function(self, x) return 100 + x end
        assert(c:Fire(1) == 101 and Sub.new():Fire(1) == 101)
        Counter.Ping = nil
        assert(c:Fire(1) == -1 and Counter.Ping == nil)
        assert(not pcall(function() Counter.Ping = 5 end))
    )lua"},
    {"FieldsSurviveWhileTheHostKeepsTheObject", R"lua(
        local holder = Thing.new()
        local Tagged = Thing:subclass("Tagged")
        do
            local x = Tagged.new()
            x.tag = "kept"
            holder.Other = x
        end
        collectgarbage(); collectgarbage()
        assert(holder.Other.tag == "kept")
    )lua"},
    {"LuaConstructorOfScriptClass", R"lua(
        local Named = Thing:subclass("Named")
        function Named:Named(text) self.Name = text end
        assert(Named.new("hi").Name == "hi")
    )lua"},
    {"NewObjectsNeverInheritOldFields", R"lua(
        local Tagged = Thing:subclass("Tagged")
        local holder = Thing.new()
        for i = 1, 50 do
            local x = Tagged.new()
            x.tag = "old"
            holder.Other = x
            x = nil
            collectgarbage()
            holder.Other = nil  -- the host destroys it now
            for j = 1, 5 do assert(Tagged.new().tag == nil) end
        end
    )lua"},
    {"PicturesAsArgumentsAndResults", R"lua(
        local t = Thing.new()
        assert(t:Area(Picture.new(3, 4)) == 12)
        assert(t:Area(nil) == -1)
        local p = t:Snapshot(5, 2)
        assert(p.Width == 5 and p.Height == 2 and p:Pixel(0, 0) == 0x0000FF and p:Pixel(1, 0) == 0)
        assert(t:Snapshot(0, 1) == nil)
        assert(not pcall(t.Area, t, Thing.new()))
    )lua"},
    {"EventsRecursingWithoutEndGiveAnError", R"lua(
        local t = Thing.new()
        t.Ping = function(self, x) return self:Fire(x + 1) end
        local ok, e = pcall(t.Fire, t, 1)
        assert(not ok and tostring(e):find("stack overflow"), e)
        t.Ping = function(self, x) return x end
        assert(t:Fire(5) == 5)
    )lua"},
    {"MetatablesAreOutOfReach", R"lua(
        local t, w = Thing.new(), Window.new(4, 4)
        local _, e = pcall(t.Raises, t)
        for _, v in ipairs({t, w, e, Thing}) do
            assert(getmetatable(v) == "locked")
            assert(not pcall(setmetatable, v, nil))
        end
        Thing.__class = nil  -- a script spoiling its class table breaks no more than it
        assert(Thing.nothing == nil and not pcall(Thing.subclass, Thing, "Q"))
        assert(Thing.new(3).Count == 3 and t.Count == 0)
    )lua"},
    {"HostTable", R"lua(
        assert(Host.Runtime == true)
        assert(type(Host.DebugLines()) == "table")
        assert(math.type(Host.LiveInstances()) == "integer")
    )lua"},
};

// Without this name function the tests would be numbered, and a failing chunk would be harder to
// find.
INSTANTIATE_TEST_SUITE_P(Lua, BindingChunks, ::testing::ValuesIn(kChunks),
                         [](const ::testing::TestParamInfo<Chunk>& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* code;
    const char* message;  // the error's first line, after "test:N: "
};

class BindingErrors : public LuaTest, public ::testing::WithParamInterface<ErrorCase> {};

// Compares the whole message after the position prefix, so any change of wording in the binding
// has to be repeated in the table.
TEST_P(BindingErrors, NameTheProblem) {
    std::string e = ErrorOf(GetParam().code);
    // The colon after the chunk name has no space behind it, so the first match is the one after
    // the line number: in "test:1: Thing has" it is at index 6 and the message starts at 8. Text
    // without a match is compared as it stands.
    size_t colon = e.find(": ");
    EXPECT_EQ(colon == std::string::npos ? e : e.substr(colon + 2), GetParam().message) << e;
}

// The integer rows probe the 32-bit range: 2147483648 is one more than the largest value, 2^40 is
// a whole number but too large, and 2.5 is not whole. Nothing is converted between kinds, so 1 is
// no Boolean and 5 is no String. Argument counts and positions leave out the object before the
// colon, which is why SetItem(1) reports one given. An overloaded method lists each type it would
// have accepted, and a constructor is reported under its class name.
const ErrorCase kErrors[] = {
    {"Thing.new().Fixed = 1", "property 'Fixed' of Thing is read-only"},
    {"Thing.new().Nope = 1", "Thing has no member 'Nope'"},
    {"local x = Thing.new().Nope", "Thing has no member 'Nope'"},
    {"Thing.new().Count = 'x'", "bad value for property 'Count' of Thing (Integer expected)"},
    {"Thing.new().Count = 2^40", "bad value for property 'Count' of Thing (Integer expected)"},
    {"Thing.new():Add('x')", "bad argument #1 to 'Add' (Integer expected)"},
    {"Thing.new():Add(1, 2.5)", "bad argument #2 to 'Add' (Integer expected)"},
    {"Thing.new():Add(2147483648)", "bad argument #1 to 'Add' (Integer expected)"},
    {"Thing.new():Remove(Pair.new())", "bad argument #1 to 'Remove' (Integer or Thing expected)"},
    {"Thing.new():Add()", "wrong number of arguments to 'Add' (0 given)"},
    {"Thing.new().Tint = -1", "bad value for property 'Tint' of Thing (Color expected)"},
    {"Thing.new().Flag = 1", "bad value for property 'Flag' of Thing (Boolean expected)"},
    {"Thing.new().Name = 5", "bad value for property 'Name' of Thing (String expected)"},
    {"Pair.new('a', 1)", "bad argument #1 to 'Pair' (Double expected)"},
    {"local t = Thing.new(); t.Add(1)", "calling 'Add' needs an object (use obj:Add(...))"},
    {"Thing.new().Add = 1", "method 'Add' of Thing cannot be assigned to"},
    {"Thing.new().Ping = 1", "the handler of event 'Ping' of Thing must be a function"},
    {"Thing:subclass('Pair')", "a class named 'Pair' already exists"},
    {"Thing.new():SetItem(1)", "wrong number of arguments to 'SetItem' (1 given)"},
    {"local t = Thing.new(); t.Ping = function() return 2.5 end; t:Fire(1)",
     "bad result from the 'Ping' handler (Integer expected)"},
    {"local t = Thing.new(); t.Choose = function() return Pair.new() end; t:Chosen(1)",
     "bad result from the 'Choose' handler (Thing expected)"},
};

INSTANTIATE_TEST_SUITE_P(Lua, BindingErrors, ::testing::ValuesIn(kErrors));

// The error starts in Lua, passes through the module's Fire call and must come out at the script's
// pcall with its text intact. The second half checks that the failure left nothing pending: the
// same object takes a new handler and answers normally.
TEST_F(LuaTest, ErrorInAnEventHandlerReachesTheScript) {
    std::string e = Run(R"lua(
        local t = Thing.new()
        t.Ping = function(self, x) error("bad ping " .. x) end
        local ok, err = pcall(t.Fire, t, 3)
        assert(not ok and err:find("bad ping 3"), err)
        t.Ping = function(self, x) return x end
        assert(t:Fire(3) == 3)
    )lua");
    EXPECT_EQ(e, "");
}

// Mixes the things that could keep an object alive by mistake: script subclasses, references
// through Other, handlers, script fields and temporary results of Plus. A single missed unlock in
// the loop would leave the final count far too high.
TEST_F(LuaTest, DroppedObjectsAreDestroyed) {
    Host& host = Host::Get();
    // Other instances may already exist at this point, so the checks below compare with this
    // number and not with zero.
    size_t before = host.LiveInstanceCount();
    ASSERT_EQ(Run(R"lua(
        local Tagged = Thing:subclass("Tagged")
        for i = 1, 3000 do
            local t = (i % 2 == 0) and Thing.new(i) or Tagged.new()
            t.Other = Thing.new()
            if i % 3 == 0 then t.Ping = function() return 0 end end
            if i % 2 == 1 then t.mark = i end
            local p = Pair.new(i, 1):Plus(Pair.new(1, i))
        end
        keep = Thing.new()
        keep.Other = Thing.new()
    )lua"), "");
    // Lua runs an object's finalizer in one collection and frees its memory in a later one, and a
    // finalizer may let go of further objects. One pass is therefore not enough to rely on.
    runtime_->Collect();
    runtime_->Collect();
    // The two survivors are the object in the global keep and the one its Other property holds.
    EXPECT_EQ(host.LiveInstanceCount(), before + 2);
    // Closing the runtime drops the globals too, so these last two must go as well.
    runtime_.reset();
    EXPECT_EQ(host.LiveInstanceCount(), before);
}

// A handler may return an object the script still holds, as with kept, or a new one that nothing
// else holds. A lock too many on the way out would leave instances alive at the end, and one too
// few could destroy kept while it is in use. With no handler set, Chosen gives nil.
TEST_F(LuaTest, ObjectResultsOfHandlersBalanceLocks) {
    size_t before = Host::Get().LiveInstanceCount();
    ASSERT_EQ(Run(R"lua(
        local t = Thing.new()
        local kept = Thing.new()
        t.Choose = function(self, x) if x == 0 then return kept end return Thing.new(x) end
        assert(t:Chosen(0) == kept)
        for i = 1, 100 do assert(t:Chosen(i).Count == i) end
        assert(Thing.new():Chosen(1) == nil)
    )lua"), "");
    runtime_->Collect();
    // The runtime has to be gone before the count is compared, since objects may still be waiting
    // for collection until then.
    runtime_.reset();
    EXPECT_EQ(Host::Get().LiveInstanceCount(), before);
}

// PingThenMake still returns an object after its Ping handler has failed. The script gets the
// error instead of that result, so the binding has to release the object itself. The base is taken
// after a full collection and with t already made, so three rounds that each leaked one would
// report "left alive: 3".
TEST_F(LuaTest, AResultOfACallWhoseHandlerFailedIsReleased) {
    EXPECT_EQ(Run(R"lua(
        local t = Thing.new()
        t.Ping = function() error("boom") end
        collectgarbage(); collectgarbage()
        local base = Host.LiveInstances()
        for i = 1, 3 do
            local ok, e = pcall(t.PingThenMake, t, i)
            assert(not ok and tostring(e):find("boom"), tostring(e))
        end
        collectgarbage(); collectgarbage()
        assert(Host.LiveInstances() == base, "left alive: " .. (Host.LiveInstances() - base))
    )lua"), "");
}

// The first collection clears earlier garbage, which could otherwise be destroyed later and pull
// the count below base. Setting t to nil matters because a local keeps its object reachable until
// the chunk ends.
TEST_F(LuaTest, LiveInstancesFromLua) {
    EXPECT_EQ(Run(R"lua(
        collectgarbage()
        local base = Host.LiveInstances()
        local t = Thing.new()
        assert(Host.LiveInstances() == base + 1)
        t = nil
        collectgarbage(); collectgarbage()
        assert(Host.LiveInstances() == base)
    )lua"), "");
}

// The HostTable chunk sees Host.Runtime as true under the fixture's usual start; design mode must
// turn it to false.
TEST_F(LuaTest, DesignEnvironment) {
    LuaOptions options;
    options.design = true;
    Start(options, false);
    EXPECT_EQ(Run("assert(Host.Runtime == false)"), "");
}

// The first argument goes to index 0, as in the standalone Lua interpreter. The length operator
// counts from index 1, so three arguments give #arg == 2.
TEST_F(LuaTest, ArgumentsInArg) {
    LuaOptions options;
    options.args = {"script.lua", "one", "two"};
    Start(options);
    EXPECT_EQ(Run("assert(arg[0] == 'script.lua' and arg[1] == 'one' and arg[2] == 'two' and #arg == 2)"), "");
}

}  // namespace
}  // namespace orvex::host::testing
