// Decoding packed models: runs, literals, the declared length, and arrays
// that stop short or end in the middle of a word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/DebugCube.h"

namespace orvex {
namespace {

struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> expected;  // the whole buffer, as long as the length field says
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UnpackModelTest : public ::testing::TestWithParam<Case> {};

TEST_P(UnpackModelTest, GivesTheDeclaredBytes) {
    const Case& c = GetParam();
    // Leave garbage where the unpacked bytes are likely to land, so that bytes
    // the words never reach are seen to be cleared.
    if (ByteBuffer* dirty = NewByteBuffer(uint32_t(c.expected.size()))) {
        std::memset(dirty->data, 0xEE, c.expected.size());
        DisposeByteBuffer(dirty);
    }
    ByteBuffer* buffer = UnpackModel(c.packed.data(), c.packed.size());
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(ByteBufferSize(buffer), c.expected.size());
    const auto* bytes = static_cast<const uint8_t*>(buffer->data);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + buffer->size), c.expected);
    DisposeByteBuffer(buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Words, UnpackModelTest,
    ::testing::Values(
        Case{"Run", {0, 0, 0, 6, 0x80, 0x03, 0x12, 0x34}, {0x12, 0x34, 0x12, 0x34, 0x12, 0x34}},
        Case{"Literal", {0, 0, 0, 4, 0x00, 0x02, 0xAB, 0xCD, 0x00, 0x01}, {0xAB, 0xCD, 0x00, 0x01}},
        // A literal of none has no data word; a run of none still carries its one.
        Case{"CountZeroAddsNothing",
             {0, 0, 0, 4, 0x00, 0x00, 0x80, 0x00, 0x55, 0x55, 0x00, 0x02, 0xAB, 0xCD, 0x00, 0x01},
             {0xAB, 0xCD, 0x00, 0x01}},
        Case{"RunThenLiteral",
             {0, 0, 0, 6, 0x80, 0x02, 0x0F, 0xF0, 0x00, 0x01, 0x77, 0x88},
             {0x0F, 0xF0, 0x0F, 0xF0, 0x77, 0x88}},
        Case{"ShortOfTheLengthGivesZeros", {0, 0, 0, 8, 0x80, 0x01, 0x11, 0x22}, {0x11, 0x22, 0, 0, 0, 0, 0, 0}},
        Case{"PastTheLengthIsDropped", {0, 0, 0, 3, 0x80, 0x04, 0x12, 0x34, 0x00, 0x01, 0x56, 0x78}, {0x12, 0x34, 0x12}},
        Case{"LiteralCutShort", {0, 0, 0, 6, 0x00, 0x03, 0xAA, 0xBB, 0xCC}, {0xAA, 0xBB, 0, 0, 0, 0}},
        Case{"RunWithoutItsWord", {0, 0, 0, 4, 0x80, 0x02, 0x12}, {0, 0, 0, 0}},
        Case{"OddTrailingByte", {0, 0, 0, 4, 0x00, 0x01, 0xAB, 0xCD, 0x80}, {0xAB, 0xCD, 0, 0}},
        Case{"LengthOnly", {0, 0, 0, 2}, {0, 0}},
        Case{"EmptyModel", {0, 0, 0, 0, 0x80, 0x05, 0x12, 0x34}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnpackModelArgumentsTest, NoModelWithoutALengthField) {
    const uint8_t packed[] = {0, 0, 0};
    EXPECT_EQ(UnpackModel(packed, sizeof packed), nullptr);
    EXPECT_EQ(UnpackModel(nullptr, 8), nullptr);
}

}  // namespace
}  // namespace orvex
