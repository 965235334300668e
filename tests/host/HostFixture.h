// Loads the test plugin into a fresh host for each test.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "Host.h"

namespace orvex::host::test {

// Reads the plugin's constructor/destructor log without keeping it loaded.
inline std::string PluginLog(bool clear = false) {
    void* handle = dlopen(ORVEX_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return "(not loaded)";
    std::string log;
    if (auto get = reinterpret_cast<const char* (*)()>(dlsym(handle, "TestPlugin_Log"))) log = get();
    if (clear) {
        if (auto reset = reinterpret_cast<void (*)()>(dlsym(handle, "TestPlugin_ClearLog"))) reset();
    }
    dlclose(handle);
    return log;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { LoadWith({}); }

    void TearDown() override {
        if (host_ != nullptr) {
            EXPECT_EQ(host_->TakePendingException(), "");
        }
        Host::Reset();
    }

    void LoadWith(const HostOptions& options) {
        host_ = &Host::Reset(options);
        std::string error;
        loaded_ = host_->Load(ORVEX_TEST_PLUGIN, &error);
        loadError_ = error;
        PluginLog(true);
    }

    Host& host() { return *host_; }

    // A new instance released at the end of the test unless released before.
    ObjectRef Make(const std::string& cls) {
        ObjectRef o = host_->New(cls);
        EXPECT_NE(o, nullptr) << cls;
        return o;
    }

    CallResult Call(ObjectRef o, const std::string& m, std::vector<Value> args = {}) {
        CallResult r = host_->Call(o, m, args);
        EXPECT_TRUE(r.ok) << m << ": " << r.error;
        return r;
    }

    Host* host_ = nullptr;
    bool loaded_ = false;
    std::string loadError_;
};

}  // namespace orvex::host::test
