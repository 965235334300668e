// A host holding the module copy linked into this program: the host is made
// afresh and the linked entry point is called with the host's resolver, as a
// loaded module's would be. Tests here reach the module's internal units
// (its use count, SubmitElement) on instances the host made by its rules.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Host.h"
#include "Q3Engine.h"

extern "C" void NIMBPluginMain(NIMBResolver resolver);

namespace orvex::linked_test {

using host::Host;
using host::ObjectRef;
using host::Value;

class LinkedModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = &Host::Reset();
        NIMBPluginMain(&Host::Resolve);
        ASSERT_NE(host_->FindClass("Element3D"), nullptr) << "the linked module registered nothing";
        ASSERT_FALSE(Q3IsInitialized());
    }
    void TearDown() override {
        host_ = &Host::Reset();  // destroys what the test left, oldest first
        EXPECT_EQ(Q3Object_GetLiveCount(), 0u) << "engine objects left alive";
        EXPECT_FALSE(Q3IsInitialized()) << "the engine still runs after its last user went";
    }

    Host& H() { return *host_; }

    // A script class derived from a registered one.
    const host::ClassInfo* ScriptClass(const std::string& name, const std::string& base) {
        const host::ClassInfo* cls = host_->DefineScriptClass(name, host_->FindClass(base));
        EXPECT_NE(cls, nullptr) << name;
        return cls;
    }
    void Set(ObjectRef object, const std::string& name, const Value& value) {
        host::CallResult result = host_->SetProperty(object, name, value);
        EXPECT_TRUE(result.ok) << name << ": " << result.error;
    }
    void Call(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
        host::CallResult result = host_->Call(object, method, args);
        EXPECT_TRUE(result.ok) << method << ": " << result.error;
        if (result.result.kind == host::ValueKind::Object && result.result.object) host_->Unlock(result.result.object);
    }

private:
    Host* host_ = nullptr;
};

}  // namespace orvex::linked_test
