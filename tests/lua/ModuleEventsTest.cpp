// Events of the real module through Lua: an event that a module class
// handles itself (Render of Object3D and Group3D) is not offered to scripts,
// while Render of Element3D stays a script event; no script metamethod runs
// while the module dispatches one.
#include <gtest/gtest.h>

#include "Host.h"
#include "LuaRuntime.h"
#include "Q3Core.h"

namespace orvex::host::testing {
namespace {

// Stands apart from LuaTest because it loads the real module instead of the test plugin, and
// checks on the way out that the module has shut down.
class ModuleEvents : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Host::Reset().Load(ORVEX_MODULE_PATH, &error)) << error;
        runtime_ = std::make_unique<LuaRuntime>();
    }
    void TearDown() override {
        // The order matters: the runtime lets go of its objects first, so the host can be seen
        // empty, and the module's own count is read after the host has been reset.
        runtime_.reset();
        EXPECT_EQ(Host::Get().LiveInstanceCount(), 0u);
        Host::Reset();
        EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
        EXPECT_FALSE(Q3IsInitialized());
    }
    std::string Run(const std::string& code) {
        std::string error;
        // Keeps the first line and drops the traceback, so a case can compare the whole error,
        // position included.
        return runtime_->RunString(code, "=test", &error) ? "" : error.substr(0, error.find('\n'));
    }
    std::unique_ptr<LuaRuntime> runtime_;
};

TEST_F(ModuleEvents, AScriptCannotTakeOverAnEventItsClassHandles) {
    struct Case {
        const char* code;
        const char* error;
    };
    // The error names the class the script touched and then the ancestor that handles the event.
    // GG is two levels below Group3D, so the search must climb past G to find it.
    const Case cases[] = {
        {"local Spin = Object3D:subclass('Spin'); function Spin:Render(view) end",
         "test:1: event 'Render' of Spin is handled by Object3D: a script cannot handle it"},
        {"local p = Object3D.new(); p.Render = function() end",
         "test:1: event 'Render' of Object3D is handled by Object3D: a script cannot handle it"},
        {"function Group3D:Render(view) end",
         "test:1: event 'Render' of Group3D is handled by Group3D: a script cannot handle it"},
        {"local G = Group3D:subclass('G'):subclass('GG'); G.new().Render = function() end",
         "test:1: event 'Render' of GG is handled by Group3D: a script cannot handle it"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.error) << c.code;
}

TEST_F(ModuleEvents, RenderOfElement3DStaysAScriptEvent) {
    EXPECT_EQ(Run(R"lua(
        local Spin = Element3D:subclass("Spin")
        function Spin:Render(view) end
        local e = Element3D.new()
        e.Render = function(self, view) end
        e.Render = nil
        local p = Object3D.new()
        p.Render = nil  -- nothing to remove: allowed
        assert(p.Render == nil)
    )lua"), "");
}

// Ways a script can give the tables an event is looked up in a metatable
// whose __index raises or yields. The handler is found without running it,
// and the module keeps drawing: Render raised again, GetPicture answering,
// no host instance left once the window closes.
struct LookupFault {
    const char* name;
    const char* fault;  // Lua: function(on) that spoils the look-up (on) or mends it
    bool inCoroutine;   // run the redraw and the capture inside a coroutine
};

class EventLookupFaults : public ModuleEvents, public ::testing::WithParamInterface<LookupFault> {};

TEST_P(EventLookupFaults, LeaveTheModuleDrawing) {
    std::string code = std::string("local fault = ") + GetParam().fault + "\nlocal inCoroutine = " +
                       (GetParam().inCoroutine ? "true" : "false") + R"lua(
        local start = Host.LiveInstances()
        local win = Window.new(32, 32)
        local space = win:AddControl("OrvexSpace", {left = 0, top = 0, width = 32, height = 32})
        local Spin = Element3D:subclass("Spin")
        local renders = 0
        function Spin:Render(view) renders = renders + 1 end
        local e = Spin.new()
        e.Tag = 1  -- a field: the element has a fields table
        space.Objects:Append(e)
        local function run(f)
            if not inCoroutine then return pcall(f) end
            local co = coroutine.create(f)
            return coroutine.resume(co)
        end
        for i = 1, 3 do
            fault(e, Spin, true)
            local ok, why = run(function() win:Redraw() end)
            assert(ok, why)
            ok, why = run(function() return space:GetPicture() end)
            assert(ok, why)
            fault(e, Spin, false)
            local before = renders
            win:Redraw()
            assert(renders == before + 1, "Render is raised again")
            assert(space:GetPicture() ~= nil, "GetPicture answers again")
        end
        win:Close()
        win, space, e = nil, nil, nil
        collectgarbage(); collectgarbage()
        assert(Host.LiveInstances() == start, Host.LiveInstances() .. " host instances, " .. start .. " at the start")
    )lua";
    EXPECT_EQ(Run(code), "");
}

const LookupFault kLookupFaults[] = {
    {"FieldsIndexRaises", R"lua(function(e, Spin, on)
        setmetatable(debug.getuservalue(e), on and {__index = function() error("fields") end} or nil)
     end)lua", false},
    {"FieldsIndexYields", R"lua(function(e, Spin, on)
        setmetatable(debug.getuservalue(e), on and {__index = function() coroutine.yield() end} or nil)
     end)lua", true},
    {"ClassMetatableIndexRaises", R"lua(function(e, Spin, on)
        local meta = debug.getmetatable(Spin)
        if on then
            meta.saved, meta.events = meta.events, nil
            debug.setmetatable(meta, {__index = function() error("events") end})
        else
            debug.setmetatable(meta, nil)
            meta.events, meta.saved = meta.saved, nil
        end
     end)lua", false},
    {"ClassMetatableIndexYields", R"lua(function(e, Spin, on)
        local meta = debug.getmetatable(Spin)
        if on then
            meta.saved, meta.events = meta.events, nil
            debug.setmetatable(meta, {__index = function() coroutine.yield() end})
        else
            debug.setmetatable(meta, nil)
            meta.events, meta.saved = meta.saved, nil
        end
     end)lua", true},
};

INSTANTIATE_TEST_SUITE_P(Lua, EventLookupFaults, ::testing::ValuesIn(kLookupFaults),
                         [](const ::testing::TestParamInfo<LookupFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::host::testing
