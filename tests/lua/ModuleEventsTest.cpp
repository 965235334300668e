// Events of the real module through Lua: an event that a module class
// handles itself (Render of Object3D and Group3D) is not offered to scripts,
// while Render of Element3D stays a script event.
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

}  // namespace
}  // namespace orvex::host::testing
