/*
 * Loads the test module into the host and checks what registration leaves behind: the class list,
 * record offsets, event words, lookup counts and reported errors. The HostTest cases start from
 * the module the fixture loaded, or call LoadWith to load it again under other options, while
 * HostLoad drives Host::Reset and Load directly. Services are fetched by name through
 * Host::Resolve and cast to their function type before use. Each Resolve also raises the count
 * that LookupCount reports, so the order of lookups and count checks matters.
 */
#include "HostFixture.h"

namespace orvex::host::test {
namespace {

TEST_F(HostTest, RegistersClassesThenControlInOrder) {
    ASSERT_TRUE(loaded_) << loadError_;
    std::vector<std::string> names;
    for (const ClassInfo* c : host().Classes()) names.push_back(c->name);
    // Comparing whole vectors fixes the order as well as the names: Sample precedes Derived, which
    // needs it as superclass, and the control comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"Sample", "Derived", "Gadget"}));
    EXPECT_EQ(host().PluginVersion(), NIMB_PLUGIN_VERSION);
    const ClassInfo* sample = host().FindClass("Sample");
    const ClassInfo* derived = host().FindClass("Derived");
    const ClassInfo* gadget = host().FindClass("Gadget");
    // This has to be an ASSERT, since the lines below dereference all three pointers.
    ASSERT_TRUE(sample && derived && gadget);
    EXPECT_EQ(derived->super, sample);
    EXPECT_TRUE(gadget->isControl);
    // These counts and the row positions below follow Sample's tables in the test module, so
    // adding or moving a row there changes the numbers here.
    EXPECT_EQ(sample->properties.size(), 15u);
    EXPECT_EQ(sample->methods.size(), 19u);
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
    // Rounding up to 16 can leave a gap after the superclass part: if that part ended at 56, the
    // subclass record would start at 64. The instance size has no such rounding at its end.
    EXPECT_EQ(derived->recordOffset % 16, 0);
    EXPECT_EQ(derived->instanceSize, derived->recordOffset + derived->classDef->dataSize);
    // A set keeps one copy of a repeated word, so three distinct values are needed to pass. Zero
    // would count as one of them, which is why it is ruled out separately.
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
    // Reset returns the host to use from here on, so the fixture's pointer is renewed with it.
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
        // Registering nothing is not a load failure: the load succeeds even in the cases that
        // expect zero classes.
        EXPECT_TRUE(loaded_) << c.what << ": " << loadError_;
        EXPECT_EQ(host().Classes().size(), c.classes) << c.what;
        // A lookup counts even when the service is hidden or not offered. The count is 1 on each
        // pass, so it starts afresh with each load.
        EXPECT_EQ(host().LookupCount("NIMBGetZQVersion"), 1) << c.what;
    }
}

TEST_F(HostTest, CountsLookupsAndHidesServices) {
    EXPECT_EQ(host().LookupCount("RegisterPluginVersion"), 1);
    EXPECT_EQ(host().LookupCount("PluginRegisterClass"), 1);
    // Asking for the count is not itself a lookup: it stays 0 until Resolve is called, and the
    // failed Resolve then makes it 1.
    EXPECT_EQ(host().LookupCount("NoSuchService"), 0);
    EXPECT_EQ(Host::Resolve("NoSuchService"), nullptr);
    EXPECT_EQ(host().LookupCount("NoSuchService"), 1);
    EXPECT_NE(Host::Resolve("NIMBLockObject"), nullptr);

    HostOptions hidden;
    hidden.hiddenServices = {"NIMBLockObject"};
    LoadWith(hidden);
    EXPECT_EQ(Host::Resolve("NIMBLockObject"), nullptr);
    // The one lookup is the Resolve just above, which was counted although it returned null.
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
    // A null name is answered with null, like an unknown one.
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
    // The function pointer was resolved before this change and still gives the new answer, so the
    // service reads the host's state at each call.
    host().SetRuntime(true);
    EXPECT_TRUE(runtime());
}

TEST_F(HostTest, MissingSuperclassIsAReportedRegistrationError) {
    HostOptions o;
    // At this version the load also meets Orphan, whose superclass Nowhere does not exist. Load
    // reports failure and the message names both, yet the three good classes stay registered.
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
    // This test has no fixture, so it begins with an empty host of its own.
    Host& h = Host::Reset();
    std::string error;
    EXPECT_FALSE(h.Load("/nonexistent/module.so", &error));
    EXPECT_FALSE(error.empty());
    // This library can be opened but lacks the entry point, so the error must name the missing
    // symbol. The host stays usable: the next Load succeeds.
    EXPECT_FALSE(h.Load("libc.so.6", &error));
    EXPECT_NE(error.find("NIMBPluginMain"), std::string::npos) << error;
    EXPECT_TRUE(h.Load(ORVEX_TEST_PLUGIN, &error)) << error;
    // A host takes one module, so a second Load is refused even for the same path.
    EXPECT_FALSE(h.Load(ORVEX_TEST_PLUGIN, &error));
    Host::Reset();
}

TEST_F(HostTest, ScriptAndHostClassesAreNotModuleClasses) {
    // A script class needs a superclass and a free name; without either, the result is null.
    // Script, host and module classes share one set of names, which is why a host class cannot be
    // called Sample.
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
    // New returns a reference that the caller has to give back with Unlock.
    host().Unlock(t);
    // Classes lists only the module's classes, so the count is still three although FindClass also
    // finds Spin and Token.
    EXPECT_EQ(host().Classes().size(), 3u);
    EXPECT_NE(host().FindClass("OutOfBoundsException"), nullptr);
}

}  // namespace
}  // namespace orvex::host::test

namespace orvex::host::test {
namespace {

// Stands in wherever a definition needs a non-null function, so that the function is not what gets
// the definition refused.
void Nothing(NIMBObject) {}

// Definitions handed straight to the registration service: each is refused
// with a reason and leaves the registry as it was.
TEST_F(HostTest, MalformedDefinitionsAreRefused) {
    auto reg = reinterpret_cast<void (*)(NIMBClassDefinition*)>(Host::Resolve("PluginRegisterClass"));
    auto regControl = reinterpret_cast<void (*)(NIMBControlDefinition*)>(Host::Resolve("PluginRegisterControl"));
    // A Double takes 8 bytes, so at offset 4 it ends at 12, past the 8-byte record that base
    // declares.
    static NIMBPropertyDefinition outside[] = {
        {nullptr, "Far", "Double", 0, NIMB_STANDARD_ACCESSOR, nullptr, 4, {}}};
    static NIMBPropertyDefinition unnamed[] = {{nullptr, nullptr, "Integer", 0, nullptr, nullptr, 0, {}}};
    static NIMBMethodDefinition badDecl[] = {{(void*)&Nothing, nullptr, "Broken(a as", 0}};
    static NIMBMethodDefinition noFunction[] = {{nullptr, nullptr, "Fine()", 0}};
    static NIMBEventDefinition badEvent[] = {{"Ev(", 0}};
    static NIMBEventInstance noHandler[] = {{"Ping", nullptr}};
    // Gives a minimal valid definition with empty tables, so each case below spoils one thing and
    // the reason can be matched to it.
    auto base = [](const char* name) {
        NIMBClassDefinition d{};
        d.version = NIMB_PLUGIN_VERSION;
        d.name = name;
        d.dataSize = 8;
        return d;
    };
    struct Case {
        NIMBClassDefinition def;
        const char* reason;
    };
    // Each reason is a fragment to look for in the error, not the whole text. "sample" is refused
    // as well as "Sample" because class names ignore case. A row table is bad both when its count
    // is positive with a null pointer and when its count is negative.
    std::vector<Case> cases;
    cases.push_back({base(nullptr), "no name"});
    cases.push_back({base("Sample"), "taken"});
    cases.push_back({base("sample"), "taken"});
    { auto d = base("V7"); d.version = 7; cases.push_back({d, "version 7"}); }
    { auto d = base("Neg"); d.dataSize = -4; cases.push_back({d, "data size"}); }
    { auto d = base("Huge"); d.dataSize = 1 << 30; cases.push_back({d, "data size"}); }
    { auto d = base("Far"); d.properties = outside; d.propertyCount = 1; cases.push_back({d, "outside the record"}); }
    { auto d = base("Unnamed"); d.properties = unnamed; d.propertyCount = 1; cases.push_back({d, "no name or type"}); }
    { auto d = base("NullTable"); d.propertyCount = 3; cases.push_back({d, "bad row table"}); }
    { auto d = base("NegCount"); d.methods = badDecl; d.methodCount = -1; cases.push_back({d, "bad row table"}); }
    { auto d = base("BadDecl"); d.methods = badDecl; d.methodCount = 1; cases.push_back({d, "Broken(a as"}); }
    { auto d = base("NoFn"); d.methods = noFunction; d.methodCount = 1; cases.push_back({d, "no function"}); }
    { auto d = base("BadEvent"); d.events = badEvent; d.eventCount = 1; cases.push_back({d, "Ev("}); }
    { auto d = base("NoHandler"); d.superName = "Sample"; d.eventInstances = noHandler; d.eventInstanceCount = 1;
      cases.push_back({d, "incomplete"}); }
    { auto d = base("FromControl"); d.superName = "Gadget"; cases.push_back({d, "cannot derive"}); }
    size_t classes = host().Classes().size();
    for (Case& c : cases) {
        size_t before = host().RegistrationErrors().size();
        reg(&c.def);
        // Each refusal must add exactly one error. The ASSERT also guarantees that back() below
        // has an element to return.
        ASSERT_EQ(host().RegistrationErrors().size(), before + 1) << c.reason;
        EXPECT_NE(host().RegistrationErrors().back().find(c.reason), std::string::npos)
            << host().RegistrationErrors().back();
        // The host writes the record offset only on success, so a refused definition keeps its
        // zero.
        EXPECT_EQ(c.def.systemUse, 0) << c.reason;
    }
    reg(nullptr);
    regControl(nullptr);
    NIMBControlDefinition control{};
    control.version = NIMB_PLUGIN_VERSION;
    control.name = "Gadget";
    regControl(&control);
    // The three extra errors are the null class, the null control and the control whose name
    // Gadget is already taken.
    EXPECT_EQ(host().RegistrationErrors().size(), cases.size() + 3);
    EXPECT_EQ(host().Classes().size(), classes);
    // A good one registered late is still taken.
    NIMBClassDefinition late = base("Late");
    late.constructor = &Nothing;
    reg(&late);
    EXPECT_NE(host().FindClass("Late"), nullptr);
    EXPECT_GT(late.systemUse, 0);
}

}  // namespace
}  // namespace orvex::host::test
