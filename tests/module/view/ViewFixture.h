// Scripts against the real module: a fresh host with the module loaded and a
// Lua runtime, as `orvex run` has them. Each test ends by checking that no
// host instance and no engine object is left alive, that the engine has
// stopped, and that nothing was written to the debugger output beyond the
// lines the test declared it expects.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "LuaRuntime.h"

namespace orvex::view_test {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }
    void TearDown() override;

    // A fresh host (run time or design environment) and runtime.
    void Start(bool runtime);

    // "" when the chunk ran, else the error with its traceback. Windows the
    // chunk leaves open are closed when it ends; globals persist.
    std::string Run(const std::string& code);

    // Debugger lines written so far.
    const std::vector<std::string>& DebugLines() const { return runtime_->DebugLines(); }
    // Lines that may appear without failing the test (exact text).
    void ExpectDebugLine(const std::string& line) { expectedLines_.push_back(line); }

    host::Host& H() { return *host_; }

    std::unique_ptr<host::LuaRuntime> runtime_;

private:
    host::Host* host_ = nullptr;
    std::vector<std::string> expectedLines_;
};

}  // namespace orvex::view_test
