/*
 * Feeds declaration texts to ParseDeclaration and compares the name, parameters and result type it
 * returns with a table of expected forms. A row is a DeclCase holding a list of ParamCase, and the
 * parameterized test walks the expected and the parsed parameters in step. A second test passes
 * malformed texts and expects an empty optional instead of a partly filled declaration.
 */
#include <gtest/gtest.h>

#include "Host.h"

namespace orvex::host {
namespace {

struct ParamCase {
    std::string name, type;
    bool byRef;
    // The default as spelled in the declaration, not its value: a string literal keeps its quote
    // characters. Empty when the parameter has no default.
    std::optional<std::string> def;
};

struct DeclCase {
    std::string text;
    std::string name;
    std::vector<ParamCase> params;
    std::string result;
};

class DeclarationTest : public ::testing::TestWithParam<DeclCase> {};

TEST_P(DeclarationTest, Parses) {
    const DeclCase& c = GetParam();
    std::optional<Declaration> d = ParseDeclaration(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(d->name, c.name);
    EXPECT_EQ(d->resultType, c.result);
    // Must stop the test on a mismatch, since the loop indexes d->params by the expected count and
    // would run past a shorter list.
    ASSERT_EQ(d->params.size(), c.params.size());
    for (size_t i = 0; i < c.params.size(); ++i) {
        EXPECT_EQ(d->params[i].name, c.params[i].name);
        EXPECT_EQ(d->params[i].type, c.params[i].type);
        EXPECT_EQ(d->params[i].byRef, c.params[i].byRef);
        EXPECT_EQ(d->params[i].defaultText, c.params[i].def);
    }
}

// The rows mix "as", "As" and "AS", and "ByRef" with "byref", as keywords match in any case. The
// default of Say holds a comma and a closing parenthesis inside quotes, which must not end the
// parameter.
INSTANTIATE_TEST_SUITE_P(
    Forms, DeclarationTest,
    ::testing::Values(
        DeclCase{"Update", "Update", {}, ""},
        DeclCase{"Normalize()", "Normalize", {}, ""},
        DeclCase{"GetPicture as Picture", "GetPicture", {}, "Picture"},
        DeclCase{"Count() as Integer", "Count", {}, "Integer"},
        DeclCase{"Render( ViewObject as Integer )", "Render", {{"ViewObject", "Integer", false, {}}}, ""},
        DeclCase{"MouseDown(X As Integer, Y As Integer) As Boolean",
                 "MouseDown",
                 {{"X", "Integer", false, {}}, {"Y", "Integer", false, {}}},
                 "Boolean"},
        DeclCase{"GetUV(index as Integer, ByRef u as Double, byref v as Double)",
                 "GetUV",
                 {{"index", "Integer", false, {}}, {"u", "Double", true, {}}, {"v", "Double", true, {}}},
                 ""},
        DeclCase{"AddShapeFromString(data as String, insertPos as Integer=-1)",
                 "AddShapeFromString",
                 {{"data", "String", false, {}}, {"insertPos", "Integer", false, "-1"}},
                 ""},
        DeclCase{"Say(s as String = \"a, b)\", k as Double = 0.5) AS String",
                 "Say",
                 {{"s", "String", false, "\"a, b)\""}, {"k", "Double", false, "0.5"}},
                 "String"},
        DeclCase{"Item(idx as Integer) as Element3D", "Item", {{"idx", "Integer", false, {}}}, "Element3D"}));

TEST(DeclarationMalformed, Refused) {
    // In the unclosed string row the closing parenthesis comes after an open quote, so it cannot
    // end the list.
    for (const char* text : {"", "(", "Name(", "Name(a)", "Name(a as)", "Name(a as Integer", "Name as",
                             "Name(a as Integer) as Integer extra", "Name(a as Integer=)",
                             "Name(s as String=\"open)", "1Name",
                             "Name(,)"}) {
        EXPECT_FALSE(ParseDeclaration(text)) << text;
    }
}

}  // namespace
}  // namespace orvex::host
