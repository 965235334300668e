/*
 * Tests how events fired by the plugin reach handlers set on a script class or on a single
 * instance, and what the plugin gets when there are none. Several tests define a script class on
 * top of a plugin class, attach a handler and call Fire, whose result shows which handler
 * answered. Others ask GetEventInstance for the function directly, with an instance and the word
 * that identifies the event. The rest cover creating another object of the same class, exceptions
 * raised inside and outside a call, and a handler that releases its own instance.
 */
#include "HostFixture.h"

namespace orvex::host::test {
namespace {

TEST_F(HostTest, NoHandlerMeansNoFunction) {
    ObjectRef s = Make("Sample");
    EXPECT_EQ(Call(s, "Fire", {Value::Int(5)}).result.integer, -1);
    // Services are looked up by name and come back untyped, so the cast must state the exact
    // signature; calling through a wrong one is undefined behaviour.
    auto get = reinterpret_cast<void* (*)(NIMBObject, intptr_t)>(Host::Resolve("GetEventInstance"));
    const ClassInfo* sample = host().FindClass("Sample");
    // The word that stands for the event when the plugin asks for its function, together with the
    // instance.
    intptr_t word = sample->events[0].row->hostWord;
    EXPECT_EQ(get(s, word), nullptr);
    EXPECT_EQ(get(nullptr, word), nullptr);
    // Numbers that belong to no event must give null instead of being followed as an address or an
    // index.
    EXPECT_EQ(get(s, 0), nullptr);
    EXPECT_EQ(get(s, 12345), nullptr);
    EXPECT_EQ(get(s, -1), nullptr);
    // A Gadget event word on a Sample names an event it does not have.
    EXPECT_EQ(get(s, host().FindClass("Gadget")->events[0].row->hostWord), nullptr);
    host().Unlock(s);
}

TEST_F(HostTest, EventInstanceRowsHandleForTheirClass) {
    ObjectRef d = Make("Derived");
    // No script handler is set, yet Fire gives 21 * 2 = 42 and not the -1 of a plain Sample, so
    // the class's own row answered.
    EXPECT_EQ(Call(d, "Fire", {Value::Int(21)}).result.integer, 42);
    host().Unlock(d);
}

TEST_F(HostTest, ScriptHandlersAreCalledThroughClosures) {
    const ClassInfo* spin = host().DefineScriptClass("Spin", host().FindClass("Sample"));
    std::vector<std::string> seen;
    host().SetClassHandler(spin, "Ping", [&](ObjectRef self, const std::vector<Value>& args) {
        // Records the class of the instance that fired. It is the script class Spin, although the
        // event comes from Sample.
        seen.push_back(host().ClassOf(self)->name);
        return Value::Int(args.at(0).integer + 1000);
    });
    host().SetClassHandler(spin, "announce", [&](ObjectRef, const std::vector<Value>& args) {
        // std::to_string writes six decimals, which is why 0.5 is expected as "0.500000" below.
        return Value::Str(args.at(0).bytes + "@" + std::to_string(args.at(1).number));
    });
    ObjectRef a = Make("Spin");
    EXPECT_EQ(PluginLog(true), "Sample+");  // the chain's records, constructed
    EXPECT_EQ(Call(a, "Fire", {Value::Int(1)}).result.integer, 1001);
    EXPECT_EQ(Call(a, "Say", {Value::Str("hi"), Value::Dbl(0.5)}).result.bytes, "hi@0.500000");
    EXPECT_EQ(seen, (std::vector<std::string>{"Spin"}));
    // Same closure for every instance of the class.
    auto get = reinterpret_cast<void* (*)(NIMBObject, intptr_t)>(Host::Resolve("GetEventInstance"));
    intptr_t word = host().FindClass("Sample")->events[0].row->hostWord;
    ObjectRef b = Make("Spin");
    EXPECT_EQ(get(a, word), get(b, word));
    // An instance handler takes precedence, for that instance only.
    host().SetInstanceHandler(b, "Ping", [](ObjectRef, const std::vector<Value>& args) {
        return Value::Int(-args.at(0).integer);
    });
    EXPECT_EQ(Call(b, "Fire", {Value::Int(3)}).result.integer, -3);
    EXPECT_EQ(Call(a, "Fire", {Value::Int(3)}).result.integer, 1003);
    // A wrong result type gives the module zero, not garbage.
    host().SetInstanceHandler(b, "Ping", [](ObjectRef, const std::vector<Value>&) { return Value::Str("no"); });
    EXPECT_EQ(Call(b, "Fire", {Value::Int(3)}).result.integer, 0);
    // A null handler removes the one set on the instance, and the class handler answers again: 3 +
    // 1000 = 1003.
    host().SetInstanceHandler(b, "Ping", nullptr);
    EXPECT_EQ(Call(b, "Fire", {Value::Int(3)}).result.integer, 1003);
    host().Unlock(a);
    host().Unlock(b);
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

TEST_F(HostTest, ScriptSubclassOverridesAnEventInstanceRow) {
    const ClassInfo* derived = host().FindClass("Derived");
    // Plain sets no handler, so the search has to go past it to Derived's own row, 10 * 2 = 20.
    // Loud, one level further down, sets one and wins over that row.
    const ClassInfo* plain = host().DefineScriptClass("Plain", derived);
    const ClassInfo* loud = host().DefineScriptClass("Loud", plain);
    host().SetClassHandler(loud, "Ping", [](ObjectRef, const std::vector<Value>&) { return Value::Int(7); });
    struct Case {
        const char* cls;
        int64_t expected;
    };
    for (const Case& c : {Case{"Derived", 20}, Case{"Plain", 20}, Case{"Loud", 7}}) {
        ObjectRef o = Make(c.cls);
        EXPECT_EQ(Call(o, "Fire", {Value::Int(10)}).result.integer, c.expected) << c.cls;
        host().Unlock(o);
    }
}

TEST_F(HostTest, ControlEventsReachInstanceHandlers) {
    ObjectRef g = Make("Gadget");
    auto get = reinterpret_cast<void* (*)(NIMBObject, intptr_t)>(Host::Resolve("GetEventInstance"));
    intptr_t word = host().FindClass("Gadget")->events[0].row->hostWord;
    // Null until a handler is set, so the pointer is asked for again afterwards.
    EXPECT_EQ(get(g, word), nullptr);
    std::vector<int64_t> seen;
    host().SetInstanceHandler(g, "MouseDown", [&](ObjectRef self, const std::vector<Value>& args) {
        EXPECT_EQ(self, g);
        seen.push_back(args.at(0).integer);
        seen.push_back(args.at(1).integer);
        return Value::Bool(args.at(0).integer > 0);
    });
    // Calls the closure as the plugin would, with the instance first and then the two coordinates
    // as 32-bit integers. The negative arguments show that the sign survives the trip.
    auto down = reinterpret_cast<bool (*)(NIMBObject, int32_t, int32_t)>(get(g, word));
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(down(g, 3, -4));
    EXPECT_FALSE(down(g, -1, 7));
    EXPECT_EQ(seen, (std::vector<int64_t>{3, -4, -1, 7}));
    host().Unlock(g);
}

TEST_F(HostTest, NewOfSameClassKeepsTheScriptClass) {
    const ClassInfo* spin = host().DefineScriptClass("Spin", host().FindClass("Derived"));
    ObjectRef a = Make("Spin");
    // The result is a second instance with a lock of its own, so the test has to release both.
    CallResult same = Call(a, "Same");
    EXPECT_EQ(host().ClassOf(same.result.object), spin);
    EXPECT_TRUE(host().IsA(same.result.object, "Sample"));
    // The constructors ran twice, base first each time. Spin leaves no entry, being defined by
    // script on top of Derived.
    EXPECT_EQ(PluginLog(true), "Sample+Derived+Sample+Derived+");
    auto newSame = reinterpret_cast<NIMBObject (*)(NIMBObject)>(Host::Resolve("PluginNewOfSameClass"));
    EXPECT_EQ(newSame(nullptr), nullptr);
    host().Unlock(same.result.object);
    host().Unlock(a);
}

TEST_F(HostTest, ExceptionsBelongToTheCallThatRaisedThem) {
    const ClassInfo* spin = host().DefineScriptClass("Spin", host().FindClass("Sample"));
    std::string nested;
    host().SetClassHandler(spin, "Ping", [&](ObjectRef self, const std::vector<Value>&) {
        // Runs while Fire is still in progress, so this is a call inside a call. Its exception
        // must end up in this inner result and not in that of Fire.
        nested = host().Call(self, "Item", {Value::Int(9)}).exceptionClass;
        return Value::Int(1);
    });
    ObjectRef a = Make("Spin");
    CallResult outer = Call(a, "Fire", {Value::Int(0)});
    EXPECT_EQ(nested, "OutOfBoundsException");
    EXPECT_EQ(outer.exceptionClass, "");
    EXPECT_EQ(outer.result.integer, 1);
    host().Unlock(a);
}

TEST_F(HostTest, ExceptionsRaisedOutsideACallWaitForTheHost) {
    auto make = reinterpret_cast<NIMBObject (*)(const char*)>(Host::Resolve("PluginNewInstance"));
    auto raise = reinterpret_cast<void (*)(NIMBObject)>(Host::Resolve("RuntimeRaiseException"));
    auto unlock = reinterpret_cast<void (*)(NIMBObject)>(Host::Resolve("NIMBUnlockObject"));
    NIMBObject e = make("NilObjectException");
    ASSERT_NE(e, nullptr);
    raise(e);
    // Gives up the lock received from make; the pending exception keeps the object alive with its
    // own.
    unlock(e);
    EXPECT_TRUE(host().IsLive(e));  // held as pending
    // Not exceptions: ignored.
    NIMBObject s = make("Sample");
    raise(s);
    raise(nullptr);
    unlock(s);
    // Taking the exception also clears it, hence the empty second answer, and lets go of the
    // object. One left pending would fail the check in TearDown.
    EXPECT_EQ(host().TakePendingException(), "NilObjectException");
    EXPECT_EQ(host().TakePendingException(), "");
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

TEST_F(HostTest, HandlerMayDropTheLastLockOfItsInstance) {
    const ClassInfo* spin = host().DefineScriptClass("Spin", host().FindClass("Sample"));
    ObjectRef a = Make("Spin");
    host().SetInstanceHandler(a, "Ping", [&](ObjectRef self, const std::vector<Value>&) {
        // Make gave the instance a single lock, and this drops it in the middle of Fire. The test
        // therefore has no Unlock of its own at the end.
        host().Unlock(self);  // its closure must outlive the call
        return Value::Int(5);
    });
    EXPECT_EQ(Call(a, "Fire", {Value::Int(1)}).result.integer, 5);
    EXPECT_FALSE(host().IsLive(a));
    EXPECT_EQ(PluginLog(true), "Sample+Sample-");
    (void)spin;
}

}  // namespace
}  // namespace orvex::host::test
