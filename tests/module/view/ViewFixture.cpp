/*
 * Builds the host, the loaded module and the Lua runtime for a test, and checks at the end that
 * all of it went away. The runtime is destroyed before the host is counted or reset, because
 * closing its windows and collecting its values is what releases the instances.
 */
#include "ViewFixture.h"

#include <algorithm>

#include "Q3Engine.h"

namespace orvex::view_test {

void ViewTest::Start(bool runtime) {
    runtime_.reset();
    host::HostOptions options;
    options.runtime = runtime;
    host_ = &host::Host::Reset(options);
    std::string error;
    // A failure returns from Start with runtime_ still null, which TearDown allows for.
    ASSERT_TRUE(host_->Load(ORVEX_MODULE_PATH, &error)) << error;
    host::LuaOptions luaOptions;
    luaOptions.design = !runtime;
    runtime_ = std::make_unique<host::LuaRuntime>(luaOptions);
}

std::string ViewTest::Run(const std::string& code) {
    std::string error;
    return runtime_->RunString(code, "=test", &error) ? "" : error;
}

void ViewTest::TearDown() {
    if (runtime_) {
        for (const std::string& line : runtime_->DebugLines())
            if (std::find(expectedLines_.begin(), expectedLines_.end(), line) == expectedLines_.end())
                ADD_FAILURE() << "debugger output: " << line;
    }
    runtime_.reset();  // closes the windows left open and collects every value
    EXPECT_EQ(host_->LiveInstanceCount(), 0u) << "instances left alive";
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u) << "engine objects left alive";
    EXPECT_FALSE(Q3IsInitialized()) << "the engine still runs after its last user went";
    host::Host::Reset();
}

}  // namespace orvex::view_test
