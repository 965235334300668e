/*
 * Runs a table of type names and literal texts through DefaultValue, which gives the matching
 * Value, or nothing when the literal does not fit the type.
 */
#include <gtest/gtest.h>

#include "Marshal.h"

namespace orvex::host {
namespace {

TEST(DefaultLiterals, ParseByDeclaredType) {
    struct Case {
        const char* type;
        const char* literal;
        std::optional<Value> expected;
    };
    // Hexadecimal literals are read as 32-bit patterns, so &hFFFFFFFF becomes -1, while the
    // decimal 4294967296, which is 2 to the power of 32, does not fit and is refused. A class type
    // takes Nil but not 0, and a String needs its quotes.
    const Case cases[] = {
        {"Integer", "-1", Value::Int(-1)},          {"Integer", "+7", Value::Int(7)},
        {"Integer", "&h10", Value::Int(16)},        {"Integer", "&hFFFFFFFF", Value::Int(-1)},
        {"Integer", "0x7fffffff", Value::Int(0x7fffffff)},
        {"Integer", "4294967296", std::nullopt},    {"Integer", "1.5", std::nullopt},
        {"Integer", "abc", std::nullopt},           {"Color", "&cFF8000", Value::Col(0xFF8000)},
        {"Double", "0.25", Value::Dbl(0.25)},       {"Double", "-3", Value::Dbl(-3)},
        {"Double", "x", std::nullopt},              {"Boolean", "True", Value::Bool(true)},
        {"Boolean", "false", Value::Bool(false)},   {"Boolean", "1", std::nullopt},
        {"String", "\"a b\"", Value::Str("a b")},   {"String", "\"\"", Value::Str("")},
        {"String", "bare", std::nullopt},           {"Element3D", "Nil", Value::Nil()},
        {"Element3D", "0", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Value> v = DefaultValue(c.type, c.literal);
        // Has to stop the test on a mismatch, because the comparisons below dereference both
        // optionals.
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.type << " " << c.literal;
        if (!v) continue;
        EXPECT_EQ(v->kind, c.expected->kind) << c.literal;
        EXPECT_EQ(v->integer, c.expected->integer) << c.literal;
        EXPECT_EQ(v->number, c.expected->number) << c.literal;
        EXPECT_EQ(v->boolean, c.expected->boolean) << c.literal;
        EXPECT_EQ(v->bytes, c.expected->bytes) << c.literal;
    }
}

}  // namespace
}  // namespace orvex::host
