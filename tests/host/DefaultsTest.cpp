/*
 * Checks what happens to a call's arguments at three stages: defaults are read when a class is
 * registered, Resolve picks a row for a member name and a list of values, and Invoke checks the
 * values against that row again. The first test registers extra classes built from a table of
 * literals and calls one Echo method per accepted literal. The other two use the plugin's Sample
 * and Gadget classes and pass both fitting and unfitting arguments.
 */
#include <cmath>

#include "HostFixture.h"
#include "fixtures/DefaultLiterals.h"

namespace orvex::host::test {
namespace {

// The definitions outlive every host they are registered with.
LiteralClasses& Classes() {
    static LiteralClasses classes;
    return classes;
}

class DefaultsTest : public HostTest {};

TEST_F(DefaultsTest, EveryLiteralFormReadsOneWayOrIsRefusedAtRegistration) {
    ASSERT_TRUE(loaded_) << loadError_;
    // Taken before Register, so the final check counts just the errors these classes add, one for
    // each refused literal.
    const size_t before = host().RegistrationErrors().size();
    Classes().Register();
    ObjectRef o = Make("Literals");
    const auto& cases = LiteralCases();
    size_t refused = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const LiteralCase& c = cases[i];
        const std::string what = std::string(c.type) + " = " + c.literal;
        // A row without an expected value is a literal that must be refused: its message has to be
        // among the registration errors, and the class made for it must not be found.
        if (!c.expected) {
            const auto& errors = host().RegistrationErrors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), LiteralClasses::Refusal(i)), errors.end()) << what;
            EXPECT_EQ(host().FindClass("Refused" + std::to_string(i)), nullptr) << what;
            ++refused;
            continue;
        }
        // Called without arguments, so the value compared below has to come from the declared
        // default.
        CallResult r = Call(o, "Echo" + std::to_string(i));
        // The fields the kind does not use are compared too, so a value left behind in the wrong
        // one is noticed.
        EXPECT_EQ(r.result.kind, c.expected->kind) << what;
        EXPECT_EQ(r.result.integer, c.expected->integer) << what;
        EXPECT_EQ(r.result.number, c.expected->number) << what;
        EXPECT_EQ(r.result.boolean, c.expected->boolean) << what;
        EXPECT_EQ(r.result.bytes, c.expected->bytes) << what;
        EXPECT_EQ(r.result.object, nullptr) << what;
    }
    EXPECT_EQ(host().RegistrationErrors().size(), before + refused);
    // Has to come before the count below, as the instance made here would otherwise still be live.
    host().Unlock(o);
    EXPECT_EQ(host().LiveInstanceCount(), 0u);
}

TEST_F(DefaultsTest, ResolutionsNameWhatNoRowTakes) {
    ObjectRef g = Make("Gadget");
    const ClassInfo* sample = host().FindClass("Sample");
    ASSERT_NE(sample, nullptr);
    struct Case {
        const char* member;
        std::vector<Value> args;
        ResolveFailure failure;
        // Counts from 1, with 0 when no single argument is to blame: Int(1) followed by Str("x")
        // gives 2.
        int badArgument;
        const char* expected;
        // The spelling used by the class, whatever the caller wrote: "add" is answered with "Add".
        // Empty when the class has no such member.
        const char* declaredName;
    };
    // A Double fits an Integer parameter if it is whole: 4.0 resolves, 1.5 is refused as argument
    // 1. When several types would do at the failing position, the expected text joins them with
    // "or".
    const Case cases[] = {
        {"Nope", {}, ResolveFailure::NoMember, 0, "", ""},
        {"add", {}, ResolveFailure::WrongCount, 0, "", "Add"},
        {"Add", {Value::Dbl(1.5)}, ResolveFailure::BadArgument, 1, "Integer", "Add"},
        {"Add", {Value::Int(1), Value::Str("x")}, ResolveFailure::BadArgument, 2, "Integer", "Add"},
        {"Remove", {Value::Obj(g)}, ResolveFailure::BadArgument, 1, "Integer or Sample", "Remove"},
        {"Add", {Value::Int(1), Value::Int(2)}, ResolveFailure::None, 0, "", "Add"},
        {"Add", {Value::Dbl(4.0)}, ResolveFailure::None, 0, "", "Add"},
    };
    for (const Case& c : cases) {
        for (int twice = 0; twice < 2; ++twice) {  // the second answer comes from what was remembered
            Resolution r = host().Resolve(sample, c.member, c.args.data(), c.args.size());
            EXPECT_EQ(r.failure, c.failure) << c.member;
            EXPECT_EQ(r.method != nullptr, c.failure == ResolveFailure::None) << c.member;
            EXPECT_EQ(r.badArgument, c.badArgument) << c.member;
            EXPECT_EQ(r.expected, c.expected) << c.member;
            EXPECT_EQ(r.declaredName, c.declaredName) << c.member;
        }
    }
    // Garbage classes resolve to nothing.
    EXPECT_EQ(host().Resolve(reinterpret_cast<const ClassInfo*>(g), "Add", nullptr, 0).failure,
              ResolveFailure::NoMember);
    EXPECT_EQ(host().Resolve(nullptr, "Add", nullptr, 0).failure, ResolveFailure::NoMember);
    host().Unlock(g);
}

TEST_F(DefaultsTest, InvokeChecksTheArgumentsAgainstTheRow) {
    ObjectRef s = Make("Sample");
    ObjectRef g = Make("Gadget");
    const ClassInfo* sample = host().FindClass("Sample");
    const Value two[] = {Value::Int(1), Value::Int(2)};
    // The row is chosen once, for two integers, and then reused with other values and another
    // instance, so the refusals below come from Invoke and not from Resolve.
    Resolution add = host().Resolve(sample, "Add", two, 2);
    ASSERT_NE(add.method, nullptr);
    EXPECT_EQ(host().Invoke(s, add, two, 2).result.integer, 3);
    // Arguments the row was not chosen for, or an object of another class,
    // are refused rather than handed to the module.
    const Value wrong[] = {Value::Str("x"), Value::Obj(s)};
    EXPECT_EQ(host().Invoke(s, add, wrong, 2).error, "no Sample.Add takes (String, object)");
    EXPECT_FALSE(host().Invoke(g, add, two, 2).ok);
    // A resolution that was never filled in must give an error, not a call.
    EXPECT_FALSE(host().Invoke(s, Resolution{}, two, 2).ok);
    host().Unlock(g);
    host().Unlock(s);
}

}  // namespace
}  // namespace orvex::host::test
