// Joining a class's rows from its units: the order the host lists them in,
// the same arrays on a second registration, and the diagnostics for rows of
// a split class that do not say their place.
#include "plugin/DefinitionRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OsWindows.h"

namespace orvex {
namespace {

// The rows below are checked against these signatures when the unit compiles: Get answers an
// Integer property, and Act takes nothing beyond the object and answers nothing.
int32_t Get(NIMBObject, int32_t) { return 0; }
void Act(NIMBObject) {}

class DefinitionRowsTest : public ::testing::Test {
protected:
    // The sink is handed the address of lines_, so TearDown must detach it before the fixture
    // goes.
    void SetUp() override { OsSetDebugSink(&Capture, &lines_); }
    void TearDown() override { OsSetDebugSink(nullptr, nullptr); }

    // Static because the sink takes a plain function; the vector comes back through the context
    // pointer, and each text is copied into a string of its own.
    static void Capture(const char* text, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
    }

    static std::vector<std::string> MethodTexts(const NIMBClassDefinition& d) {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < d.methodCount; ++i) texts.push_back(d.methods[i].declaration);
        return texts;
    }

    std::vector<std::string> lines_;
};

// No row names a place, which is allowed while a single unit supplies them all: nothing is
// reported. Sorting by name would turn B, A and Second, First around.
TEST_F(DefinitionRowsTest, OneUnitKeepsItsArrayOrder) {
    ClassMembers members;
    const PropertyRow properties[] = {Property(nullptr, "B", "Integer", 0, &Get, kNoAccessor),
                                      Property(nullptr, "A", "Integer", 0, &Get, kNoAccessor)};
    const MethodRow methods[] = {Method(&Act, "Second"), Method(&Act, "First")};
    const MemberRows rows(members, properties, methods);
    NIMBClassDefinition definition{};
    members.JoinInto(definition);
    ASSERT_EQ(definition.propertyCount, 2);
    EXPECT_STREQ(definition.properties[0].name, "B");
    EXPECT_STREQ(definition.properties[1].name, "A");
    EXPECT_EQ(MethodTexts(definition), (std::vector<std::string>{"Second", "First"}));
    EXPECT_TRUE(lines_.empty());
}

// Places 3, 1 from one unit and 2, 4 from the other come out as 1, 2, 3, 4, so neither unit's rows
// stay together. With no property rows the definition keeps a count of 0 and a null array.
TEST_F(DefinitionRowsTest, SeveralUnitsAreInterleavedByPlace) {
    ClassMembers members;
    const MethodRow first[] = {Method(&Act, "Three").At(3), Method(&Act, "One").At(1)};
    const MethodRow second[] = {Method(&Act, "Two").At(2), Method(&Act, "Four").At(4)};
    const MemberRows a(members, first);
    const MemberRows b(members, second);
    NIMBClassDefinition definition{};
    members.JoinInto(definition);
    EXPECT_EQ(MethodTexts(definition), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    EXPECT_EQ(definition.propertyCount, 0);
    EXPECT_EQ(definition.properties, nullptr);
    EXPECT_TRUE(lines_.empty());

    // A host loaded again is handed the arrays the first one keeps pointers into.
    const NIMBMethodDefinition* joined = definition.methods;
    // The second join must neither rebuild the array, which would leave the first host's pointers
    // behind, nor add the rows again: the count stays 4, not 8.
    NIMBClassDefinition again{};
    members.JoinInto(again);
    EXPECT_EQ(again.methods, joined);
    EXPECT_EQ(again.methodCount, 4);
}

// The first unit's row always holds place 1. A second row without a place gives the diagnostic
// ending in 1, and one also at place 1 gives the diagnostic ending in 2.
TEST_F(DefinitionRowsTest, ASplitClassRowWithoutAPlaceOrSharingOneIsReported) {
    struct Case {
        const char* name;
        MethodRow other;
        const char* expected;
    };
    const Case cases[] = {
        {"no place", Method(&Act, "Two"), "ORVEX Assertion Failure in DefinitionRows:1\n"},
        {"a shared place", Method(&Act, "Two").At(1), "ORVEX Assertion Failure in DefinitionRows:2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        // Fresh members for each case, as constructing a MemberRows adds its rows to them; rows of
        // the previous case would otherwise be joined too.
        ClassMembers members;
        const MethodRow first[] = {Method(&Act, "One").At(1)};
        const MethodRow second[] = {c.other};
        const MemberRows a(members, first);
        const MemberRows b(members, second);
        NIMBClassDefinition definition{};
        members.JoinInto(definition);
        EXPECT_EQ(definition.methodCount, 2);  // still registered, in some order
        // Comparing the whole list also proves that the fault is reported once and not once for
        // each row.
        EXPECT_EQ(lines_, (std::vector<std::string>{c.expected}));
    }
}

}  // namespace
}  // namespace orvex
