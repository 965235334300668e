/*
 * Calls a module's methods through the host and checks what comes back: results, by-reference
 * values, errors and exceptions. Each test works on one Sample instance that the fixture makes and
 * unlocks. A call that matches no method or overload has ok false and an error text, while an
 * exception raised inside the module leaves ok true and is named in exceptionClass. Objects that
 * come back carry a lock for the caller, and a forgotten one fails the live count in TearDown.
 */
#include "HostFixture.h"

namespace orvex::host::test {
namespace {

class CallsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        s_ = Make("Sample");
    }
    void TearDown() override {
        // The unlock has to come before the count, since s_ is itself a live instance, and both
        // before the base fixture shuts down.
        host().Unlock(s_);
        EXPECT_EQ(host().LiveInstanceCount(), 0u);
        HostTest::TearDown();
    }
    ObjectRef s_ = nullptr;
};

TEST_F(CallsTest, OverloadsByTypeAndDefaults) {
    ObjectRef other = Make("Derived");
    struct Case {
        const char* method;
        std::vector<Value> args;
        int64_t expected;
    };
    // Add with only 1 gives 11, so the missing argument defaults to 10, and the lower-case name
    // shows that case is ignored. Remove returns 1004 for an integer, 2000 for an object and 2001
    // for nil, which therefore picks the object overload. Mix with nothing is 255 times 0.5, or
    // 127.5, cut to 127; its last case passes integers where a colour and a double are expected.
    for (const Case& c : {Case{"Add", {Value::Int(1), Value::Int(2)}, 3}, Case{"add", {Value::Int(1)}, 11},
                          Case{"Remove", {Value::Int(4)}, 1004}, Case{"Remove", {Value::Obj(other)}, 2000},
                          Case{"Remove", {Value::Nil()}, 2000 + 1},
                          Case{"Mix", {}, 127},  // &h0000FF, 0.5, True
                          Case{"Mix", {Value::Col(0x10), Value::Dbl(2.0)}, 32},
                          Case{"Mix", {Value::Int(0x10), Value::Int(3), Value::Bool(false)}, -1}}) {
        CallResult r = host().Call(s_, c.method, c.args);
        ASSERT_TRUE(r.ok) << c.method << ": " << r.error;
        EXPECT_EQ(r.result.kind, ValueKind::Integer);
        EXPECT_EQ(r.result.integer, c.expected) << c.method << " with " << c.args.size();
    }
    CallResult flip = Call(s_, "Flip");
    EXPECT_EQ(flip.result.kind, ValueKind::Boolean);
    // Flip returns the opposite of its argument, so false with no argument means that the default
    // is true.
    EXPECT_FALSE(flip.result.boolean);
    EXPECT_TRUE(Call(s_, "Flip", {Value::Bool(false)}).result.boolean);
    host().SetProperty(s_, "Ratio", Value::Dbl(1.5));
    EXPECT_EQ(Call(s_, "Scale", {Value::Int(2)}).result.number, 3.0);
    host().Unlock(other);
}

TEST_F(CallsTest, CallErrors) {
    ObjectRef g = Make("Gadget");
    struct Case {
        const char* method;
        std::vector<Value> args;
        const char* error;
    };
    // The expected text lists the kinds of the arguments given. A double is not narrowed to an
    // integer, an integer does not pass for a boolean, and a Gadget does not fit the object
    // overload of Remove.
    for (const Case& c : {Case{"Nope", {}, "no method"}, Case{"Add", {}, "takes ()"},
                          Case{"Add", {Value::Int(1), Value::Int(2), Value::Int(3)}, "takes"},
                          Case{"Add", {Value::Dbl(1.5)}, "takes (Double)"},
                          Case{"Remove", {Value::Str("x")}, "takes (String)"},
                          Case{"Remove", {Value::Obj(g)}, "takes (object)"},
                          Case{"Flip", {Value::Int(1)}, "takes (Integer)"}}) {
        CallResult r = host().Call(s_, c.method, c.args);
        EXPECT_FALSE(r.ok) << c.method;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.method << ": " << r.error;
    }
    // Add can be called but not assigned to, and the next line shows that a nil instance gives a
    // failed result as well.
    EXPECT_FALSE(host().Assign(s_, "Add", {Value::Int(1)}, Value::Int(2)).ok);
    EXPECT_FALSE(host().Call(nullptr, "Add", {Value::Int(1)}).ok);
    host().Unlock(g);
}

TEST_F(CallsTest, ByRefParametersComeBack) {
    // Left out: they start at zero.
    CallResult r = Call(s_, "Split", {Value::Int(1234)});
    ASSERT_EQ(r.byRef.size(), 2u);
    EXPECT_EQ(r.byRef[0].kind, ValueKind::Integer);
    // 1234 splits into 12 hundreds and a remainder of 0.34.
    EXPECT_EQ(r.byRef[0].integer, 12);
    EXPECT_DOUBLE_EQ(r.byRef[1].number, 0.34);
    // Given: their values go in.
    r = Call(s_, "Split", {Value::Int(1234), Value::Int(100), Value::Dbl(0)});
    ASSERT_EQ(r.byRef.size(), 2u);
    // The 100 passed in is added to the 12 from the split, which proves that the module saw the
    // caller's value.
    EXPECT_EQ(r.byRef[0].integer, 112);
}

TEST_F(CallsTest, ByRefObjectsComeBackWithALockForTheCaller) {
    // Written by the module: its lock is handed over.
    CallResult made = Call(s_, "Swap");
    ASSERT_EQ(made.byRef.size(), 1u);
    ObjectRef fresh = made.byRef[0].object;
    EXPECT_EQ(host().ClassOf(fresh)->name, "Derived");
    EXPECT_EQ(host().LockCount(fresh), 1);
    // Left as given: the caller gets a lock of its own.
    CallResult kept = Call(s_, "Swap", {Value::Obj(fresh)});
    ASSERT_EQ(kept.byRef.size(), 1u);
    EXPECT_EQ(kept.byRef[0].object, fresh);
    EXPECT_EQ(host().LockCount(fresh), 2);
    // Two unlocks for two locks: the one handed over by the first call and the one added by the
    // second.
    host().Unlock(fresh);
    host().Unlock(fresh);
}

TEST_F(CallsTest, AssignableRowsCallTheirSetter) {
    ASSERT_TRUE(host().Assign(s_, "Item", {Value::Int(2)}, Value::Int(77)).ok);
    EXPECT_EQ(Call(s_, "Item", {Value::Int(2)}).result.integer, 77);
    EXPECT_EQ(Call(s_, "Item", {Value::Int(1)}).result.integer, 0);
    EXPECT_FALSE(host().Assign(s_, "Item", {Value::Int(2)}, Value::Str("x")).ok);
    // Index 9 fits the parameter type, so the call itself succeeds and the range error comes from
    // the module as an exception. A string value, as above, is refused before that.
    CallResult out = host().Assign(s_, "Item", {Value::Int(9)}, Value::Int(1));
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.exceptionClass, "OutOfBoundsException");
}

TEST_F(CallsTest, ExceptionsArriveAfterTheModuleReturns) {
    struct Case {
        const char* method;
        std::vector<Value> args;
        const char* exception;
    };
    // An empty name stands for no exception, so good arguments are checked next to bad ones for
    // the same methods.
    for (const Case& c : {Case{"Item", {Value::Int(-1)}, "OutOfBoundsException"},
                          Case{"Item", {Value::Int(4)}, "OutOfBoundsException"},
                          Case{"Check", {Value::Nil()}, "NilObjectException"}, Case{"Item", {Value::Int(0)}, ""},
                          Case{"Check", {Value::Obj(s_)}, ""}}) {
        CallResult r = Call(s_, c.method, c.args);
        EXPECT_EQ(r.exceptionClass, c.exception) << c.method;
    }
    // The exception objects are gone with their calls.
    EXPECT_EQ(host().LiveInstanceCount(), 1u);
    EXPECT_EQ(host().TakePendingException(), "");
}

TEST_F(CallsTest, StringsAndFolderItemsCrossAsHostObjects) {
    // The length is given so that the zero byte does not end the string; Echo must return all
    // three bytes between its brackets.
    std::string bytes("x\0y", 3);
    CallResult r = Call(s_, "Echo", {Value::Str(bytes)});
    EXPECT_EQ(r.result.kind, ValueKind::String);
    EXPECT_EQ(r.result.bytes, "<" + bytes + ">");
    EXPECT_EQ(Call(s_, "Echo", {Value::Nil()}).result.bytes, "<>");
    EXPECT_EQ(Call(s_, "PathOf", {Value::Path("/data/cube.3dmf")}).result.bytes, "/data/cube.3dmf");
    EXPECT_EQ(Call(s_, "PathOf", {Value::Str("/as/string")}).result.bytes, "/as/string");
    EXPECT_EQ(Call(s_, "PathOf", {Value::Nil()}).result.bytes, "(none)");
    ObjectRef item = host().NewFolderItem("/held");
    EXPECT_EQ(Call(s_, "PathOf", {Value::Obj(item)}).result.bytes, "/held");
    host().Unlock(item);
    // Temporary strings, folder items and results were all released.
    EXPECT_EQ(host().LiveInstanceCount(), 1u);
}

TEST_F(CallsTest, ObjectResultsCarryOneLockForTheCaller) {
    CallResult made = Call(s_, "Make");
    ASSERT_NE(made.result.object, nullptr);
    EXPECT_EQ(host().LockCount(made.result.object), 1);
    CallResult self = Call(s_, "Itself");
    EXPECT_EQ(self.result.object, s_);
    // One lock belongs to the fixture and one came with the result, although both name the same
    // object. Without the unlock below, the instance would outlive TearDown.
    EXPECT_EQ(host().LockCount(s_), 2);
    host().Unlock(self.result.object);
    CallResult typed = Call(s_, "ByType");
    EXPECT_EQ(host().ClassOf(typed.result.object)->name, "Derived");
    host().Unlock(typed.result.object);
    host().Unlock(made.result.object);
    EXPECT_EQ(Call(s_, "Update").result.kind, ValueKind::Void);
    // Update returns nothing, so its effect is read from Count, which goes from 0 to 1.
    EXPECT_EQ(host().GetProperty(s_, "Count").result.integer, 1);
}

TEST_F(CallsTest, SuperclassMethodsReachSubclassInstances) {
    ObjectRef d = Make("Derived");
    EXPECT_EQ(Call(d, "Add", {Value::Int(2)}).result.integer, 12);
    // Both properties are set before either is read, so storage shared between the subclass and
    // its superclass would show up as a wrong value.
    ASSERT_TRUE(host().SetProperty(d, "Extra", Value::Int(5)).ok);
    ASSERT_TRUE(host().SetProperty(d, "Count", Value::Int(6)).ok);
    EXPECT_EQ(host().GetProperty(d, "Extra").result.integer, 5);
    EXPECT_EQ(host().GetProperty(d, "Count").result.integer, 6);
    CallResult same = Call(d, "Same");
    // The method is called on a Derived instance, and the new object must have that class and not
    // Sample.
    EXPECT_EQ(host().ClassOf(same.result.object)->name, "Derived");
    host().Unlock(same.result.object);
    host().Unlock(d);
}

}  // namespace
}  // namespace orvex::host::test
