/*
 * Checks that Lua and the host agree on two things: the values that literal cases come back as,
 * and how a call's arguments are matched to a member. The literal cases are turned into one long
 * Lua chunk, run once on a runtime made after their classes were registered. The resolution cases
 * go first to the host as a direct query and then to Lua as source text, and one table row states
 * both the failure and the error text. A last test covers setters called without a value.
 */
#include <cstdio>

#include "LuaFixture.h"
#include "../host/fixtures/DefaultLiterals.h"

namespace orvex::host::testing {
namespace {

using host::test::LiteralCase;
using host::test::LiteralCases;
using host::test::LiteralClasses;

LiteralClasses& Classes() {
    static LiteralClasses classes;
    return classes;
}

// The Lua value a host value comes back as, written as a Lua expression.
std::string LuaLiteral(const Value& v) {
    // The longest integer form, "math.tointeger(-9223372036854775808)", takes 36 characters, so 64
    // leaves room to spare.
    char text[64];
    switch (v.kind) {
    case ValueKind::Integer:
    // Lua reads -9223372036854775808 as a negated 9223372036854775808, which is too big for an
    // integer and becomes a float. math.tointeger brings it back to the integer.
    case ValueKind::Color: std::snprintf(text, sizeof text, "math.tointeger(%lld)", (long long)v.integer); return text;
    // 17 digits restore a double exactly. A value of 2 prints as "2", an integer to Lua, so the
    // added 0.0 makes it a float.
    case ValueKind::Double: std::snprintf(text, sizeof text, "%.17g", v.number); return std::string(text) + "+0.0";
    case ValueKind::Boolean: return v.boolean ? "true" : "false";
    case ValueKind::String:
    case ValueKind::FolderItem: return "[==[" + v.bytes + "]==]";
    default: return "nil";
    }
}

class ScriptDefaults : public LuaTest {
protected:
    void SetUp() override {
        // The base starts a fresh host with the plugin and also a first runtime. That runtime is
        // replaced below, while the host is kept.
        LuaTest::SetUp();
        // The classes must be there before the runtime lists them.
        runtime_.reset();
        Classes().Register();
        runtime_ = std::make_unique<LuaRuntime>();
    }
};

TEST_F(ScriptDefaults, ReadAsTheHostReadsThem) {
    std::string code = "local o = Literals.new()\n";
    const auto& cases = LiteralCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const LiteralCase& c = cases[i];
        // A case without an expected value must have left no class behind: case 3 passes if the
        // global Refused3 is nil.
        if (!c.expected) {
            code += "assert(Refused" + std::to_string(i) + " == nil)\n";
            continue;
        }
        std::string call = "o:Echo" + std::to_string(i) + "()";
        // The do block ends the two locals after each case; Lua permits at most 200 locals in one
        // function.
        code += "do local v, want = " + call + ", " + LuaLiteral(*c.expected) + "\n";
        // In Lua 1 == 1.0 holds, so math.type is compared too. It gives nil for values that are
        // not numbers, which then match.
        code += "  assert(v == want and math.type(v) == math.type(want), [[" + std::string(c.type) + " = " +
                c.literal + ": ]] .. tostring(v)) end\n";
    }
    EXPECT_EQ(Run(code), "");
}

struct ResolveCase {
    const char* code;         // the call from Lua
    const char* cls;          // the same through the host
    const char* member;
    ResolveFailure failure;
    const char* message;      // the Lua error after "test:N: "
};

class ScriptResolution : public LuaTest, public ::testing::WithParamInterface<ResolveCase> {};

// One table for both callers: the host's answer and the script's error say
// the same thing.
TEST_P(ScriptResolution, HostAndScriptAgree) {
    const ResolveCase& c = GetParam();
    Host& host = Host::Get();
    ObjectRef pair = host.New("Pair");
    // The host arguments the script's arguments stand for.
    std::vector<Value> args;
    const std::string code = c.code;
    // The arguments are picked by searching the call's text. A row that matches no branch, such as
    // Remove(), asks the host with none, so a new argument list needs its own branch here.
    if (code.find("'x'") != std::string::npos) args.push_back(Value::Str("x"));
    else if (code.find("2147483648") != std::string::npos) args.push_back(Value::Int(2147483648ll));
    else if (code.find("Pair.new()") != std::string::npos) args.push_back(Value::Obj(pair));
    else if (code.find("(1, 2.5)") != std::string::npos) args = {Value::Int(1), Value::Dbl(2.5)};
    else if (code.find("(1, 2, 3)") != std::string::npos) args = {Value::Int(1), Value::Int(2), Value::Int(3)};
    ResolveOptions options;
    options.byRefMayBeGiven = false;
    options.constructor = std::string(c.member) == c.cls;
    Resolution r = host.Resolve(host.FindClass(c.cls), c.member, args.data(), args.size(), options);
    EXPECT_EQ(r.failure, c.failure) << c.code;
    host.Unlock(pair);
    std::string e = ErrorOf(c.code);
    // "test:1: bad" is cut after the first colon followed by a space, at index 6, so the text from
    // index 8 is compared.
    size_t colon = e.find(": ");
    EXPECT_EQ(colon == std::string::npos ? e : e.substr(colon + 2), c.message) << e;
}

// Messages give the declared spelling: the row that calls 'add' expects 'Add'. 2147483648 is one
// above the largest 32-bit integer.
const ResolveCase kResolveCases[] = {
    {"Thing.new():Add('x')", "Thing", "Add", ResolveFailure::BadArgument, "bad argument #1 to 'Add' (Integer expected)"},
    {"Thing.new():Add(1, 2.5)", "Thing", "Add", ResolveFailure::BadArgument,
     "bad argument #2 to 'Add' (Integer expected)"},
    {"Thing.new():add(2147483648)", "Thing", "add", ResolveFailure::BadArgument,
     "bad argument #1 to 'Add' (Integer expected)"},
    {"Thing.new():Remove(Pair.new())", "Thing", "Remove", ResolveFailure::BadArgument,
     "bad argument #1 to 'Remove' (Integer or Thing expected)"},
    {"Thing.new():Add(1, 2, 3)", "Thing", "Add", ResolveFailure::WrongCount,
     "wrong number of arguments to 'Add' (3 given)"},
    {"Thing.new():Remove()", "Thing", "Remove", ResolveFailure::WrongCount,
     "wrong number of arguments to 'Remove' (0 given)"},
    {"Pair.new('x')", "Pair", "Pair", ResolveFailure::BadArgument, "bad argument #1 to 'Pair' (Pair expected)"},
    {"Thing.new():Nope()", "Thing", "Nope", ResolveFailure::NoMember, "Thing has no member 'Nope'"},
};

INSTANTIATE_TEST_SUITE_P(Lua, ScriptResolution, ::testing::ValuesIn(kResolveCases));

// An assignment without its value calls nothing, not even the getter.
TEST_F(LuaTest, AssignmentWithoutAValueIsRefused) {
    // The dot call passes t as the object itself, which leaves no argument to serve as the value.
    std::string e = ErrorOf("local t = Thing.new(); t.SetItem(t)");
    EXPECT_EQ(e.substr(e.find(": ") + 2), "'SetItem' needs the value to assign as its last argument");
    EXPECT_EQ(Run("local t = Thing.new(); t:SetItem(1, 2.5); assert(t:Item(1) == 2.5)"), "");
}

}  // namespace
}  // namespace orvex::host::testing
