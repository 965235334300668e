#include "HostFixture.h"

namespace orvex::host::test {
namespace {

TEST_F(HostTest, RegistersClassesThenControlInOrder) {
    ASSERT_TRUE(loaded_) << loadError_;
    std::vector<std::string> names;
    for (const ClassInfo* c : host().Classes()) names.push_back(c->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Sample", "Derived", "Gadget"}));
    EXPECT_EQ(host().PluginVersion(), NIMB_PLUGIN_VERSION);
    const ClassInfo* sample = host().FindClass("Sample");
    const ClassInfo* derived = host().FindClass("Derived");
    const ClassInfo* gadget = host().FindClass("Gadget");
    ASSERT_TRUE(sample && derived && gadget);
    EXPECT_EQ(derived->super, sample);
    EXPECT_TRUE(gadget->isControl);
    EXPECT_EQ(sample->properties.size(), 15u);
    EXPECT_EQ(sample->methods.size(), 18u);
    EXPECT_EQ(sample->events.size(), 2u);
    EXPECT_EQ(sample->properties[7].group, "Runtime State");
    EXPECT_FALSE(sample->properties[13].writable);
    EXPECT_FALSE(sample->properties[14].readable);
    EXPECT_TRUE(sample->methods[13].assignable);
}

TEST_F(HostTest, FillsSystemUseAndEventWords) {
    const ClassInfo* sample = host().FindClass("Sample");
    const ClassInfo* derived = host().FindClass("Derived");
    const ClassInfo* gadget = host().FindClass("Gadget");
    // The words the host wrote into the module's records.
    EXPECT_EQ(sample->classDef->systemUse, sample->recordOffset);
    EXPECT_EQ(derived->classDef->systemUse, derived->recordOffset);
    EXPECT_EQ(gadget->controlDef->systemUse, gadget->recordOffset);
    EXPECT_GT(sample->recordOffset, 0);
    // The subclass record comes after the whole superclass part, aligned.
    EXPECT_GE(derived->recordOffset, sample->recordOffset + sample->classDef->dataSize);
    EXPECT_EQ(derived->recordOffset % 16, 0);
    EXPECT_EQ(derived->instanceSize, derived->recordOffset + derived->classDef->dataSize);
    std::set<intptr_t> words;
    for (const ClassInfo* c : {sample, gadget})
        for (const EventInfo& e : c->events) words.insert(e.row->hostWord);
    EXPECT_EQ(words.size(), 3u);
    EXPECT_EQ(words.count(0), 0u);
}

// These come from other host units through static registrations; the whole
// host library is linked so none is dropped.
TEST_F(HostTest, ResolvesPictureGraphicsAndControlServices) {
    for (const char* name : {"lockPictureDescription", "unlockPictureDescription", "NIMBLockPictureDescription",
                             "NIMBGetPictureMask", "newPicture", "NIMBBuildPictureFromBuffer", "NIMBGraphicsDC",
                             "drawPicturePrimitive", "GetControlBounds", "NIMBGetControlHandle",
                             "NIMBInvalidateControl"}) {
        EXPECT_NE(Host::Resolve(name), nullptr) << name;
    }
}

TEST_F(HostTest, ResetUnloadsTheModule) {
    EXPECT_NE(PluginLog(), "(not loaded)");
    host_ = &Host::Reset();
    EXPECT_EQ(PluginLog(), "(not loaded)");
}

TEST_F(HostTest, VersionAndHiddenServicesDecideRegistration) {
    struct Case {
        const char* what;
        HostOptions options;
        size_t classes;
    };
    HostOptions old;
    old.version = 5.89;
    HostOptions noVersion;
    noVersion.offerVersionService = false;
    HostOptions hiddenVersion;
    hiddenVersion.hiddenServices = {"NIMBGetZQVersion"};
    HostOptions noControls;
    noControls.hiddenServices = {"PluginRegisterControl"};
    HostOptions exact;
    exact.version = 5.9;
    for (const Case& c : {Case{"5.89", old, 0}, Case{"no version service", noVersion, 0},
                          Case{"hidden version", hiddenVersion, 0}, Case{"no control service", noControls, 2},
                          Case{"5.9", exact, 3}}) {
        LoadWith(c.options);
        EXPECT_TRUE(loaded_) << c.what << ": " << loadError_;
        EXPECT_EQ(host().Classes().size(), c.classes) << c.what;
        EXPECT_EQ(host().LookupCount("NIMBGetZQVersion"), 1) << c.what;
    }
}

TEST_F(HostTest, CountsLookupsAndHidesServices) {
    EXPECT_EQ(host().LookupCount("RegisterPluginVersion"), 1);
    EXPECT_EQ(host().LookupCount("PluginRegisterClass"), 1);
    EXPECT_EQ(host().LookupCount("NoSuchService"), 0);
    EXPECT_EQ(Host::Resolve("NoSuchService"), nullptr);
    EXPECT_EQ(host().LookupCount("NoSuchService"), 1);
    EXPECT_NE(Host::Resolve("NIMBLockObject"), nullptr);

    HostOptions hidden;
    hidden.hiddenServices = {"NIMBLockObject"};
    LoadWith(hidden);
    EXPECT_EQ(Host::Resolve("NIMBLockObject"), nullptr);
    EXPECT_EQ(host().LookupCount("NIMBLockObject"), 1);
}

TEST_F(HostTest, ResolvesEveryHostCoreService) {
    for (const char* name :
         {"RegisterPluginVersion", "NIMBGetZQVersion", "PluginRegisterClass", "PluginRegisterControl",
          "PluginNewInstance", "pluginObjectType", "CreateInstance", "PluginNewOfSameClass", "NIMBLockObject",
          "NIMBUnlockObject", "StringGetCString", "NIMBpathFromFolderItem", "NIMBUnlockString",
          "RuntimeRaiseException", "GetEventInstance", "NIMBinRuntime", "NIMBGetPropValueInt"}) {
        EXPECT_NE(Host::Resolve(name), nullptr) << name;
    }
    EXPECT_EQ(Host::Resolve(nullptr), nullptr);
}

TEST_F(HostTest, VersionServiceAnswersTheChosenVersion) {
    HostOptions o;
    o.version = 6.25;
    o.runtime = false;
    LoadWith(o);
    auto version = reinterpret_cast<double (*)()>(Host::Resolve("NIMBGetZQVersion"));
    auto runtime = reinterpret_cast<bool (*)()>(Host::Resolve("NIMBinRuntime"));
    EXPECT_DOUBLE_EQ(version(), 6.25);
    EXPECT_FALSE(runtime());
    host().SetRuntime(true);
    EXPECT_TRUE(runtime());
}

TEST_F(HostTest, MissingSuperclassIsAReportedRegistrationError) {
    HostOptions o;
    o.version = 99;
    LoadWith(o);
    EXPECT_FALSE(loaded_);
    EXPECT_NE(loadError_.find("Orphan"), std::string::npos) << loadError_;
    EXPECT_NE(loadError_.find("Nowhere"), std::string::npos) << loadError_;
    ASSERT_EQ(host().RegistrationErrors().size(), 1u);
    EXPECT_EQ(host().FindClass("Orphan"), nullptr);
    // The well-formed definitions are still there.
    EXPECT_EQ(host().Classes().size(), 3u);
}

TEST(HostLoad, BadPathsAreErrors) {
    Host& h = Host::Reset();
    std::string error;
    EXPECT_FALSE(h.Load("/nonexistent/module.so", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(h.Load("libc.so.6", &error));
    EXPECT_NE(error.find("NIMBPluginMain"), std::string::npos) << error;
    EXPECT_TRUE(h.Load(ORVEX_TEST_PLUGIN, &error)) << error;
    EXPECT_FALSE(h.Load(ORVEX_TEST_PLUGIN, &error));
    Host::Reset();
}

TEST_F(HostTest, ScriptAndHostClassesAreNotModuleClasses) {
    const ClassInfo* spin = host().DefineScriptClass("Spin", host().FindClass("Derived"));
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(spin->isScriptClass);
    EXPECT_EQ(host().FindClass("Spin"), spin);
    EXPECT_EQ(host().DefineScriptClass("Spin", host().FindClass("Sample")), nullptr);
    EXPECT_EQ(host().DefineScriptClass("Loose", nullptr), nullptr);
    const ClassInfo* token = host().RegisterHostClass("Token", 8);
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(token->isHostClass);
    EXPECT_EQ(host().RegisterHostClass("Token", 8), nullptr);
    EXPECT_EQ(host().RegisterHostClass("Sample", 8), nullptr);
    EXPECT_EQ(host().FindClass("Token"), token);
    ObjectRef t = host().New(token);
    EXPECT_NE(host().RecordOf(t, token), nullptr);
    host().Unlock(t);
    EXPECT_EQ(host().Classes().size(), 3u);
    EXPECT_NE(host().FindClass("OutOfBoundsException"), nullptr);
}

}  // namespace
}  // namespace orvex::host::test
