// Runs Lua chunks against a fresh host with the test plugin loaded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Host.h"
#include "LuaRuntime.h"

namespace orvex::host::testing {

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }
    void TearDown() override {
        runtime_.reset();
        Host::Reset();
    }

    void Start(const LuaOptions& options, bool runtime = true) {
        runtime_.reset();
        HostOptions hostOptions;
        hostOptions.runtime = runtime;
        Host& host = Host::Reset(hostOptions);
        std::string error;
        ASSERT_TRUE(host.Load(ORVEX_LUA_TEST_PLUGIN, &error)) << error;
        runtime_ = std::make_unique<LuaRuntime>(options);
    }

    // "" when the chunk ran, else the error with its traceback.
    std::string Run(const std::string& code) {
        std::string error;
        return runtime_->RunString(code, "=test", &error) ? "" : error;
    }

    // The first line of a chunk's error (without traceback).
    std::string ErrorOf(const std::string& code) {
        std::string e = Run(code);
        return e.substr(0, e.find('\n'));
    }

    std::unique_ptr<LuaRuntime> runtime_;
};

}  // namespace orvex::host::testing
